#include "bridge/channel_trace.h"

namespace ChannelTrace {

std::string escaped(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (const char c : field) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string line(std::int64_t microseconds, std::string_view kind,
                 std::initializer_list<std::string_view> fields)
{
    std::string out = "trace\t" + std::to_string(microseconds) + '\t';
    out += kind;
    for (const std::string_view field : fields) {
        out += '\t';
        out += escaped(field);
    }
    out += '\n';
    return out;
}

} // namespace ChannelTrace
