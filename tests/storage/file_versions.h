#pragma once

// The content of one save in the storms of the file-level tests: a sequence number, a body whose
// length and bytes follow from it, and a closing mark, so that a file cut off, mixed from two
// saves or left empty is told from a complete one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace FileVersions {

inline std::string make(std::uint64_t sequence)
{
    const std::string number = std::to_string(sequence);
    const std::size_t length = 512 + sequence * 7919 % 65536;
    std::string body(length, char('a' + sequence % 26));
    return "v" + number + ":" + body + ":" + number + "\r\n";
}

/// The sequence number of a complete version; nothing for anything else.
inline std::optional<std::uint64_t> check(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (text.size() < 2 || text[0] != 'v' || colon == std::string_view::npos)
        return std::nullopt;
    std::uint64_t sequence = 0;
    for (const char c : text.substr(1, colon - 1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        sequence = sequence * 10 + std::uint64_t(c - '0');
    }
    if (make(sequence) != text)
        return std::nullopt;
    return sequence;
}

} // namespace FileVersions
