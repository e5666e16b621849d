// The parts of the file operations that are the same on every platform: names of temporaries,
// the clean-up of those a crash left, the rule for names Windows would not store as such,
// reading a whole file once it is open, and the copy where no hard link can be made.

#include "storage/file_system.h"

#include "storage/file_system_shared.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <random>

namespace FileSystem {

namespace {

constexpr std::string_view kTemporaryPrefix = ".qlmr-save-";
constexpr std::string_view kTemporarySuffix = ".tmp";

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    }
    return true;
}

/// Win32 opens a device for these, with any extension and in any letter case. The digits
/// include the superscripts one to three (UTF-8 "¹", "²", "³"), which Windows takes as digits
/// here too.
bool isDeviceStem(std::string_view stem)
{
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN",    "AUX",
                                                              "NUL", "CONIN$", "CONOUT$"};
    for (std::string_view device : plain) {
        if (equalsIgnoringAsciiCase(stem, device))
            return true;
    }
    if (stem.size() < 4 || !(equalsIgnoringAsciiCase(stem.substr(0, 3), "COM") ||
                             equalsIgnoringAsciiCase(stem.substr(0, 3), "LPT")))
        return false;
    const std::string_view number = stem.substr(3);
    if (number.size() == 1)
        return number[0] >= '0' && number[0] <= '9';
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

} // namespace

std::string windowsNameRefusal(std::string_view name)
{
    if (name.empty())
        return "the name is empty";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20)
            return "the name holds a control character";
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            return std::string("the name holds \"") + c + "\", which Windows refuses in file names";
    }
    if (name.back() == '.' || name.back() == ' ')
        return "Windows drops trailing dots and spaces from file names, so it would be another "
               "file";
    // The device is what stands before the first dot, trailing spaces dropped: "nul .txt" is
    // NUL as well.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    if (isDeviceStem(stem))
        return "the name is reserved for a device on Windows";
    return {};
}

std::string temporaryName()
{
    // Seeded once per thread from the system and the clock: a name taken already is simply
    // tried again by the caller.
    thread_local std::mt19937_64 random([] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return (std::uint64_t{device()} << 32) ^ device() ^ std::uint64_t(now);
    }());
    std::array<char, 17> hex{};
    std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(random()));
    return std::string(kTemporaryPrefix) + std::to_string(currentProcessId()) + '-' + hex.data() +
           std::string(kTemporarySuffix);
}

std::optional<std::uint64_t> temporaryOwner(std::string_view name)
{
    if (name.size() < kTemporaryPrefix.size() + kTemporarySuffix.size() ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return std::nullopt;
    // ".qlmr-save-<process>-<random>.tmp"
    const std::string_view middle = name.substr(
        kTemporaryPrefix.size(), name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size());
    const std::string_view digits = middle.substr(0, middle.find('-'));
    std::uint64_t owner = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), owner);
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return owner;
}

Outcome readToEnd(std::int64_t size, std::int64_t maxBytes, const ReadSome& readSome,
                  std::string& bytes)
{
    if (size > maxBytes)
        return Outcome::refused("its " + std::to_string(size) + " bytes exceed the limit of " +
                                std::to_string(maxBytes));

    // The size is a hint; the file is read to its end, however long it turns out to be.
    bytes.resize(std::size_t(size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (std::int64_t(filled) > maxBytes)
                return Outcome::refused("it grew beyond the limit of " + std::to_string(maxBytes) +
                                        " bytes while being read");
            bytes.resize(
                std::size_t(std::min<std::int64_t>(std::int64_t(filled) * 2, maxBytes + 1)));
        }
        std::size_t got = 0;
        std::string why;
        if (!readSome(bytes.data() + filled, bytes.size() - filled, got, why))
            return Outcome::failed("it cannot be read: " + why);
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    return {};
}

Outcome copyInsteadOfLink(const std::string& linkError, const std::function<Outcome()>& copy)
{
    // No hard links here (a FAT drive, another file system mounted on the way, too many links):
    // a copy holds the same content.
    Outcome copied = copy();
    if (copied.done())
        copied.reason = "copied, as no hard link could be made: " + linkError;
    else
        copied.reason = "no hard link (" + linkError + ") and no copy: " + copied.reason;
    return copied;
}

std::vector<std::string> removeStaleTemporaries(const std::string& folder,
                                                std::vector<std::string>& problems)
{
    std::vector<FolderEntry> entries;
    std::vector<std::string> removed;
    if (!listFolder(folder, entries).done())
        return removed;
    for (const FolderEntry& entry : entries) {
        const std::optional<std::uint64_t> owner = temporaryOwner(entry.name);
        // A temporary of a process that still runs is its save in progress.
        if (entry.folder || !owner || (*owner != 0 && processRuns(*owner)))
            continue;
        const std::string path = folder + '/' + entry.name;
        const Outcome outcome = deleteFile(path);
        if (outcome.done())
            removed.push_back(path);
        else
            problems.push_back(path + ": " + outcome.reason);
    }
    return removed;
}

} // namespace FileSystem
