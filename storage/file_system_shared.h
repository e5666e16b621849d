#pragma once

// What file_system.cpp does for both platform files beyond the operations every caller sees:
// the platforms differ in how they open and read a file, not in how a whole file is gathered.

#include "storage/file_system.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace FileSystem {

/// One read of an open file into into[0, room): the bytes read in got, 0 once the file has
/// ended; false with the system's reason in why when the read failed.
using ReadSome =
    std::function<bool(char* into, std::size_t room, std::size_t& got, std::string& why)>;

/// The whole content of an open regular file of size bytes (as the system reported it) into
/// bytes, read until the file ends. Refused when size, or what the file grew to while being
/// read, exceeds maxBytes.
Outcome readToEnd(std::int64_t size, std::int64_t maxBytes, const ReadSome& readSome,
                  std::string& bytes);

} // namespace FileSystem
