// The file operations under the storage on Windows, through kernel32's wide-character calls.
// Paths arrive as UTF-8 and go to the system as full paths in the "\\?\" form, which neither
// stops at MAX_PATH nor reinterprets names; the names Windows would otherwise take for a device
// or shorten (trailing dots and spaces) are refused before any call.

#include "storage/file_system.h"
#include "storage/file_system_shared.h"

#include <algorithm>
#include <cwchar>
#include <windows.h>

namespace FileSystem {

const bool NamesIgnoreCase = true;

namespace {

constexpr DWORD kChunkBytes = DWORD{1} << 24;

std::string toUtf8(const wchar_t* text, int length)
{
    if (length == 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string bytes(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

/// The UTF-16 form of UTF-8 text; false when the bytes are not valid UTF-8.
bool toWide(std::string_view text, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         int(text.size()), nullptr, 0);
    if (size <= 0)
        return false;
    wide.resize(std::size_t(size));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(),
                        size);
    return true;
}

std::string errorText(DWORD error)
{
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text = length ? toUtf8(message, int(length)) : std::string();
    if (message)
        LocalFree(message);
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return (text.empty() ? std::string("system error") : text) + " (" + std::to_string(error) + ")";
}

bool isMissingError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

Outcome fromError(DWORD error, const std::string& what)
{
    if (isMissingError(error))
        return Outcome::missing(what + ": " + errorText(error), causeOfSystemError(long(error)));
    return Outcome::failed(what + ": " + errorText(error), causeOfSystemError(long(error)));
}

/// Closes a handle on every way out.
class Handle
{
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (valid())
            CloseHandle(m_handle);
        m_handle = handle;
    }
    /// Closes now and says whether the system accepted it.
    bool close()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE m_handle;
};

/// Ends a search on every way out.
class Search
{
public:
    explicit Search(HANDLE handle) : m_handle(handle) {}
    ~Search()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            FindClose(m_handle);
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

/// A path made ready for the system: folder and bare name apart, both as UTF-8, and the whole
/// path in the full "\\?\" form.
struct SystemPath
{
    std::string folder;
    std::string name;
    std::wstring full;
    std::wstring fullFolder;
};

std::wstring fullForm(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return {};
    full.resize(length);
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0)
        return full;
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

/// Splits and converts a path; refuses a name that Windows would not store as that name.
Outcome prepare(const std::string& path, SystemPath& out)
{
    const std::size_t separator = path.find_last_of("/\\");
    out.folder = separator == std::string::npos ? "." : path.substr(0, separator);
    out.name = separator == std::string::npos ? path : path.substr(separator + 1);
    if (out.folder.empty())
        out.folder = path.substr(0, 1);
    if (const std::string refusal = windowsNameRefusal(out.name); !refusal.empty())
        return Outcome::refused(refusal);
    std::wstring folder;
    std::wstring name;
    if (!toWide(out.folder, folder) || !toWide(out.name, name))
        return Outcome::refused("the path is not valid UTF-8");
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    out.fullFolder = fullForm(folder);
    if (out.fullFolder.empty())
        return Outcome::failed("the folder's full path cannot be formed: " +
                               errorText(GetLastError()));
    if (out.fullFolder.back() != L'\\')
        out.fullFolder += L'\\';
    out.full = out.fullFolder + name;
    return {};
}

/// The path made ready and the attributes of the entry it names; an entry that cannot be found
/// is missing or failed by the system's reason.
Outcome attributesOf(const std::string& path, SystemPath& target, DWORD& attributes)
{
    if (Outcome prepared = prepare(path, target); !prepared.done())
        return prepared;
    attributes = GetFileAttributesW(target.full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fromError(GetLastError(), "it cannot be found");
    return {};
}

bool isLink(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

const char* const kLinkRefusal = "it is a link (a reparse point), which is not followed on Windows";

Outcome readOnlyRefusal()
{
    return Outcome::refused("it is read-only", SaveCause::ReadOnly);
}

} // namespace

Outcome listFolder(const std::string& folder, std::vector<FolderEntry>& entries)
{
    std::wstring wide;
    if (!toWide(folder, wide))
        return Outcome::refused("the folder's path is not valid UTF-8");
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    std::wstring pattern = fullForm(wide);
    if (pattern.empty())
        return Outcome::failed("the folder's full path cannot be formed: " +
                               errorText(GetLastError()));
    if (pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';

    WIN32_FIND_DATAW data{};
    const Search search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH));
    if (search.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // No entry at all, not even "." (the root of a drive).
        if (error == ERROR_FILE_NOT_FOUND)
            return {};
        return fromError(error, "the folder cannot be listed");
    }
    int passedOver = 0;
    do {
        const std::wstring_view name(data.cFileName);
        if (name == L"." || name == L"..")
            continue;
        // A name that is not valid UTF-16 (a lone surrogate) has no UTF-8 form that would lead
        // back to it.
        std::string utf8 = toUtf8(name.data(), int(name.size()));
        if (utf8.empty()) {
            ++passedOver;
            continue;
        }
        entries.push_back(
            {std::move(utf8), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search.get(), &data));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES)
        return Outcome::failed("listing the folder stopped early: " + errorText(error));
    if (passedOver > 0)
        return {Outcome::Kind::Done,
                std::to_string(passedOver) + " names that are not valid Unicode were passed over"};
    return {};
}

Outcome writeTime(const std::string& path, std::uint64_t& ticks)
{
    SystemPath target;
    if (Outcome prepared = prepare(path, target); !prepared.done())
        return prepared;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(target.full.c_str(), GetFileExInfoStandard, &data))
        return fromError(GetLastError(), "no write time");
    if (isLink(data.dwFileAttributes))
        return Outcome::refused(kLinkRefusal);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Outcome::refused("it is a folder");
    ticks = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
            data.ftLastWriteTime.dwLowDateTime;
    return {};
}

bool isFile(const std::string& path)
{
    SystemPath target;
    if (!prepare(path, target).done())
        return false;
    const DWORD attributes = GetFileAttributesW(target.full.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !isLink(attributes);
}

Outcome readFile(const std::string& path, std::int64_t maxBytes, std::string& bytes)
{
    SystemPath target;
    DWORD attributes = 0;
    if (Outcome found = attributesOf(path, target, attributes); !found.done())
        return found;
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        return Outcome::missing("a hidden or system file counts as absent");
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Outcome::refused("it is a folder");
    if (isLink(attributes))
        return Outcome::refused(kLinkRefusal);

    // Others may go on reading, writing, renaming or deleting it meanwhile, as the game's
    // earlier host let them. A link planted since the look above is opened as itself.
    const Handle file(CreateFileW(
        target.full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid())
        return fromError(GetLastError(), "it cannot be opened");
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return Outcome::refused("it is not a regular file");
    const std::int64_t size =
        std::int64_t((std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow);
    const auto readSome = [&file](char* into, std::size_t room, std::size_t& got,
                                  std::string& why) {
        DWORD count = 0;
        if (!ReadFile(file.get(), into, DWORD(std::min<std::size_t>(room, kChunkBytes)), &count,
                      nullptr)) {
            why = errorText(GetLastError());
            return false;
        }
        got = count;
        return true;
    };
    return readToEnd(size, maxBytes, readSome, bytes);
}

Outcome replaceFile(const std::string& path, std::string_view bytes, KeepOld* keepOld)
{
    SystemPath target;
    if (Outcome prepared = prepare(path, target); !prepared.done())
        return prepared;

    // The entry as it stands, under whatever letter case it has: a save of BOB.xml replaces
    // bob.xml and keeps that spelling.
    std::wstring destination = target.full;
    // The old content's path as the history takes it, when there is one.
    std::string existing;
    {
        WIN32_FIND_DATAW data{};
        const Search search(FindFirstFileExW(target.full.c_str(), FindExInfoBasic, &data,
                                             FindExSearchNameMatch, nullptr, 0));
        if (search.get() != INVALID_HANDLE_VALUE) {
            if (isLink(data.dwFileAttributes))
                return Outcome::refused(kLinkRefusal);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                return Outcome::refused("a folder stands in its place", SaveCause::FolderMissing);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                return readOnlyRefusal();
            destination = target.fullFolder + data.cFileName;
            const std::wstring_view onDisk(data.cFileName);
            existing = target.folder + '/' + toUtf8(onDisk.data(), int(onDisk.size()));
        } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
            return fromError(error, "its folder cannot be searched");
        }
    }

    // Written through and flushed before it takes the old file's place, so that the name
    // never leads to a file whose content is still on its way to the disk.
    std::wstring temporary;
    Handle file;
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        std::wstring name;
        toWide(temporaryName(), name);
        temporary = target.fullFolder + name;
        file.reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
        if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!file.valid())
        return fromError(GetLastError(), "no temporary file in " + target.folder);
    const auto fail = [&](const char* step) {
        const DWORD error = GetLastError();
        if (file.valid())
            file.close();
        DeleteFileW(temporary.c_str());
        return Outcome::failed(std::string(step) + " failed: " + errorText(error),
                               causeOfSystemError(long(error)));
    };

    std::size_t written = 0;
    while (written < bytes.size()) {
        DWORD done = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - written, kChunkBytes));
        if (!WriteFile(file.get(), bytes.data() + written, chunk, &done, nullptr) || done == 0)
            return fail("writing");
        written += done;
    }
    if (!FlushFileBuffers(file.get()))
        return fail("flushing to disk");
    if (!file.close())
        return fail("closing");
    const bool keeping = keepOld && !existing.empty();
    if (keeping)
        keepOld->keep(existing);
    if (!MoveFileExW(temporary.c_str(), destination.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Outcome failed = fail("replacing");
        if (keeping)
            keepOld->discard();
        return failed;
    }
    return {};
}

Outcome deleteFile(const std::string& path, KeepOld* keepOld)
{
    SystemPath target;
    DWORD attributes = 0;
    if (Outcome found = attributesOf(path, target, attributes); !found.done())
        return found;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Outcome::refused("it is a folder");
    // A link goes, never the file it leads to; a read-only link is the user's word as well.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return readOnlyRefusal();
    // A link is never read through on Windows, so there is nothing of it to keep.
    const bool keeping = keepOld && !isLink(attributes);
    if (keeping)
        keepOld->keep(path);
    if (!DeleteFileW(target.full.c_str())) {
        const DWORD error = GetLastError();
        if (keeping)
            keepOld->discard();
        return fromError(error, "it cannot be deleted");
    }
    return {};
}

Outcome pruneFile(const std::string& path)
{
    // Windows has no flush of a folder to leave out.
    return deleteFile(path);
}

Outcome entryStatus(const std::string& path, EntryStatus& status, bool /*followLinkInside*/)
{
    SystemPath target;
    if (Outcome prepared = prepare(path, target); !prepared.done())
        return prepared;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(target.full.c_str(), GetFileExInfoStandard, &data))
        return fromError(GetLastError(), "it cannot be found");
    status = {};
    if (isLink(data.dwFileAttributes))
        status.type = EntryStatus::Type::Link;
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        status.type = EntryStatus::Type::Folder;
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        status.type = EntryStatus::Type::Other;
    else
        status.type = EntryStatus::Type::File;
    status.size = std::int64_t((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
    status.writeTicks = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                        data.ftLastWriteTime.dwLowDateTime;
    return {};
}

Outcome makeFolder(const std::string& path)
{
    SystemPath target;
    if (Outcome prepared = prepare(path, target); !prepared.done())
        return prepared;
    if (CreateDirectoryW(target.full.c_str(), nullptr))
        return {};
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS)
        return fromError(error, "it cannot be made");
    const DWORD attributes = GetFileAttributesW(target.full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fromError(GetLastError(), "it cannot be examined");
    if (isLink(attributes))
        return Outcome::refused(kLinkRefusal);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Outcome::refused("a file stands in its place");
    return {};
}

namespace {

bool isTakenError(DWORD error)
{
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

/// Copies the content and write time of the regular file to a fresh temporary in to's folder,
/// flushes it and gives it the name to, which must not exist.
Outcome copyAs(const SystemPath& from, const SystemPath& to)
{
    const Handle source(CreateFileW(
        from.full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.valid())
        return fromError(GetLastError(), "it cannot be opened");
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(source.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(source.get(), &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return Outcome::refused("it is not a regular file");

    std::wstring temporary;
    Handle file;
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        std::wstring name;
        toWide(temporaryName(), name);
        temporary = to.fullFolder + name;
        file.reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
        if (!file.valid() && !isTakenError(GetLastError()))
            break;
    }
    if (!file.valid())
        return fromError(GetLastError(), "no temporary file in " + to.folder);
    const auto fail = [&](const char* step, DWORD error) {
        if (file.valid())
            file.close();
        DeleteFileW(temporary.c_str());
        return Outcome::failed(std::string(step) + " failed: " + errorText(error),
                               causeOfSystemError(long(error)));
    };
    std::string buffer(std::size_t{1} << 16, '\0');
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source.get(), buffer.data(), DWORD(buffer.size()), &got, nullptr))
            return fail("reading", GetLastError());
        if (got == 0)
            break;
        DWORD written = 0;
        for (DWORD done = 0; done < got; done += written) {
            if (!WriteFile(file.get(), buffer.data() + done, got - done, &written, nullptr) ||
                written == 0)
                return fail("writing", GetLastError());
        }
    }
    if (!SetFileTime(file.get(), nullptr, nullptr, &information.ftLastWriteTime))
        return fail("keeping the write time", GetLastError());
    if (!FlushFileBuffers(file.get()))
        return fail("flushing to disk", GetLastError());
    if (!file.close())
        return fail("closing", GetLastError());
    // Without MOVEFILE_REPLACE_EXISTING: an entry of that name stays as it is.
    if (!MoveFileExW(temporary.c_str(), to.full.c_str(), MOVEFILE_WRITE_THROUGH))
        return fail("naming the copy", GetLastError());
    return {};
}

} // namespace

Outcome addName(const std::string& from, const std::string& to)
{
    SystemPath source;
    DWORD attributes = 0;
    if (Outcome found = attributesOf(from, source, attributes); !found.done())
        return found;
    if (isLink(attributes) || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return Outcome::refused("it is not a regular file");
    SystemPath target;
    if (Outcome prepared = prepare(to, target); !prepared.done())
        return prepared;
    if (CreateHardLinkW(target.full.c_str(), source.full.c_str(), nullptr))
        return {};
    const DWORD error = GetLastError();
    if (isTakenError(error))
        return Outcome::refused("the name is taken");
    if (isMissingError(error))
        return fromError(error, "it cannot be linked");
    return copyInsteadOfLink(errorText(error), [&] { return copyAs(source, target); });
}

SaveCause causeOfSystemError(long code)
{
    // ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers do not name.
    constexpr DWORD kDiskQuotaExceeded = 1295;
    switch (DWORD(code)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
        return SaveCause::DiskFull;
    case ERROR_WRITE_PROTECT:
        return SaveCause::ReadOnly;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return SaveCause::NoPermission;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_GEN_FAILURE:
    case ERROR_SECTOR_NOT_FOUND:
        return SaveCause::DeviceError;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return SaveCause::FolderMissing;
    default:
        return SaveCause::Other;
    }
}

std::string volumeOf(const std::string& path)
{
    std::wstring wide;
    if (!toWide(path, wide))
        return {};
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    std::wstring volume(MAX_PATH + 1, L'\0');
    if (!GetVolumePathNameW(wide.c_str(), volume.data(), DWORD(volume.size())))
        return {};
    volume.resize(std::wcslen(volume.c_str()));
    return toUtf8(volume.data(), int(volume.size()));
}

std::uint64_t currentProcessId()
{
    return GetCurrentProcessId();
}

bool processRuns(std::uint64_t processId)
{
    if (processId == 0 || processId > 0xFFFFFFFFu)
        return false;
    const Handle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, DWORD(processId)));
    if (!process.valid())
        // No such process; any other refusal (another user's) counts as running.
        return GetLastError() != ERROR_INVALID_PARAMETER;
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

} // namespace FileSystem
