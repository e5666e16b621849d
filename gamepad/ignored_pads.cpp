#include "gamepad/ignored_pads.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Pad {

namespace {

constexpr std::uint16_t SteamVendor = 0x28de;
constexpr std::uint16_t SteamVirtualPad = 0x11ff;
/// A list file larger than this is no list of pads.
constexpr std::size_t MaxListFile = 64 * 1024;

std::uint32_t key(std::uint16_t vendor, std::uint16_t product)
{
    return (std::uint32_t{vendor} << 16) | product;
}

/// One number as C reads it (0x.. hexadecimal, 0.. octal, else decimal), within 16 bits.
std::optional<std::uint16_t> number(const char*& at)
{
    while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')
        ++at;
    char* end = nullptr;
    const unsigned long value = std::strtoul(at, &end, 0);
    if (end == at || value > 0xffff)
        return std::nullopt;
    at = end;
    return static_cast<std::uint16_t>(value);
}

std::vector<std::uint32_t> readList(const std::optional<std::string>& value)
{
    std::vector<std::uint32_t> list;
    if (!value || value->empty())
        return list;
    std::string text = *value;
    if (text[0] == '@') {
        std::ifstream file(text.substr(1), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (text.size() > MaxListFile)
            return list;
    }
    // Pairs "VENDOR/PRODUCT"; anything between them that is not a pair is passed over.
    const char* at = text.c_str();
    while (*at) {
        const char* start = at;
        const std::optional<std::uint16_t> vendor = number(at);
        if (vendor && *at == '/') {
            ++at;
            if (const std::optional<std::uint16_t> product = number(at))
                list.push_back(key(*vendor, *product));
        }
        if (at == start)
            ++at;
    }
    return list;
}

bool isTrue(const std::optional<std::string>& value)
{
    // As SDL reads a boolean hint: unset or empty is the default (false), "0" and "false" are
    // false, anything else true.
    if (!value || value->empty())
        return false;
    std::string lower;
    std::transform(value->begin(), value->end(), std::back_inserter(lower),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower != "0" && lower != "false";
}

} // namespace

IgnoredPads::IgnoredPads(const std::optional<std::string>& ignore,
                         const std::optional<std::string>& except,
                         const std::optional<std::string>& allowSteamVirtual)
    : m_ignored(readList(ignore)), m_except(readList(except)),
      m_allowSteamVirtual(isTrue(allowSteamVirtual))
{}

bool IgnoredPads::ignores(std::uint16_t vendor, std::uint16_t product) const
{
    if (m_allowSteamVirtual && vendor == SteamVendor && product == SteamVirtualPad)
        return false;
    const std::uint32_t pad = key(vendor, product);
    if (!m_except.empty())
        return std::find(m_except.begin(), m_except.end(), pad) == m_except.end();
    return std::find(m_ignored.begin(), m_ignored.end(), pad) != m_ignored.end();
}

} // namespace Pad
