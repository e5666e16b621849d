#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The few operations the diagnostics log needs on its file, one implementation per platform
/// (log_file_posix.cpp, log_file_win32.cpp), standard library only. Paths are the file-name
/// encoding's bytes (UTF-8 on Windows). The file is only ever a plain file: a link or anything
/// else in its place is not opened, since the data folder is not ours alone.
namespace LogFile {

using Handle = std::intptr_t;
inline constexpr Handle Closed = -1;

/// Opens the file for appending, made if missing; Closed on failure, with *folderMissing true
/// when its folder does not exist (yet).
Handle open(const std::string& path, bool* folderMissing);
/// Its size in bytes; -1 when unknown.
std::int64_t size(Handle file);
/// Moves the file to aside, replacing what is there only when that is a plain file.
void moveAside(const std::string& path, const std::string& aside);
/// Cuts the file to nothing; false on failure.
bool truncate(Handle file);
/// Appends the bytes, as many as the system takes.
void write(Handle file, std::string_view bytes);
void close(Handle file);

} // namespace LogFile
