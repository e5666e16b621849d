#pragma once

// What file_system.cpp does for both platform files beyond the operations every caller sees:
// the platforms differ in how they open and read a file, not in how a whole file is gathered;
// in how they link a name, not in what stands in for a link they cannot make.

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

/// What stands in for a hard link the system could not make for a reason other than a name
/// taken or a file gone (linkError, the system's words): the outcome of copy, its reason
/// saying that it is a copy, or that neither could be made.
Outcome copyInsteadOfLink(const std::string& linkError, const std::function<Outcome()>& copy);

} // namespace FileSystem
