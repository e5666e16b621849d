#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

/// The text of --trace, for whoever debugs a movie: one record per line, "trace", the
/// microseconds since the program started, the kind ("command" or "invoke"), then the fields,
/// split by tabs. A field may hold any text, so backslashes, line ends and tabs in it are
/// escaped.
namespace ChannelTrace {

/// The field with "\" as "\\", line feed as "\n", carriage return as "\r" and tab as "\t".
std::string escaped(std::string_view field);

/// One whole record, line end included.
std::string line(std::int64_t microseconds, std::string_view kind,
                 std::initializer_list<std::string_view> fields);

} // namespace ChannelTrace
