// The diagnostics log's file on Windows.

#include "shell/log_file.h"

#include <windows.h>

namespace LogFile {

namespace {

std::wstring wide(const std::string& text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(std::size_t(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size);
    return result;
}

HANDLE handleOf(Handle file)
{
    return reinterpret_cast<HANDLE>(file);
}

bool isPlainFile(DWORD attributes)
{
    return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

} // namespace

Handle open(const std::string& path, bool* folderMissing)
{
    *folderMissing = false;
    // Readers (a player sending the log in) may read it meanwhile. A link planted in its place
    // is opened as itself and refused below. Write access (not only appending) lets the file be
    // cut; every write still goes to its end.
    const HANDLE file =
        CreateFileW(wide(path).c_str(), FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *folderMissing = GetLastError() == ERROR_PATH_NOT_FOUND;
        return Closed;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        !isPlainFile(information.dwFileAttributes)) {
        CloseHandle(file);
        return Closed;
    }
    return reinterpret_cast<Handle>(file);
}

std::int64_t size(Handle file)
{
    LARGE_INTEGER bytes{};
    return GetFileSizeEx(handleOf(file), &bytes) ? std::int64_t(bytes.QuadPart) : -1;
}

void moveAside(const std::string& path, const std::string& aside)
{
    const DWORD attributes = GetFileAttributesW(wide(aside).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || isPlainFile(attributes))
        MoveFileExW(wide(path).c_str(), wide(aside).c_str(), MOVEFILE_REPLACE_EXISTING);
}

bool truncate(Handle file)
{
    FILE_END_OF_FILE_INFO end{};
    return SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end) != 0;
}

void write(Handle file, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(bytes.size() > (1u << 30) ? (1u << 30) : bytes.size());
        // Both offsets all ones: at the file's end, wherever another writer left it.
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        if (!WriteFile(handleOf(file), bytes.data(), chunk, &written, &atEnd) || written == 0)
            return;
        bytes.remove_prefix(written);
    }
}

void close(Handle file)
{
    if (file != Closed)
        CloseHandle(handleOf(file));
}

} // namespace LogFile
