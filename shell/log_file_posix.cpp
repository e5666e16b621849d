// The diagnostics log's file on POSIX systems.

#include "shell/log_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LogFile {

Handle open(const std::string& path, bool* folderMissing)
{
    *folderMissing = false;
    // O_NOFOLLOW makes a symbolic link at the path fail to open. O_NONBLOCK keeps a FIFO planted
    // there from blocking the open until a reader appears.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        *folderMissing = errno == ENOENT;
        return Closed;
    }
    struct stat status = {};
    // fstat checks the very file that was opened, so a FIFO, device or directory is closed and
    // refused.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Closed;
    }
    return fd;
}

std::int64_t size(Handle file)
{
    struct stat status = {};
    return ::fstat(int(file), &status) == 0 ? std::int64_t(status.st_size) : -1;
}

void moveAside(const std::string& path, const std::string& aside)
{
    struct stat status = {};
    // lstat sees a link at aside as itself; the rename goes ahead only when nothing is there or a
    // regular file is.
    if (::lstat(aside.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        ::rename(path.c_str(), aside.c_str());
}

bool truncate(Handle file)
{
    return ::ftruncate(int(file), 0) == 0;
}

void write(Handle file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(int(file), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write or any error other than EINTR drops the rest instead of looping.
        if (n <= 0)
            return;
        bytes.remove_prefix(std::size_t(n));
    }
}

void close(Handle file)
{
    if (file != Closed)
        ::close(int(file));
}

} // namespace LogFile
