#include "guard/guard_client.h"

#include "guard/guard_ledger.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

std::string errorText(int error)
{
    return std::strerror(error);
}

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

GuardClient::GuardClient(std::string program, std::vector<std::string> arguments, Log log)
    : m_program(std::move(program)), m_arguments(std::move(arguments)), m_log(std::move(log))
{}

GuardClient::~GuardClient()
{
    closeQuietly(m_fd);
}

bool GuardClient::start()
{
    if (::access(m_program.c_str(), X_OK) != 0) {
        m_log("the guard " + m_program + " cannot be run: " + errorText(errno));
        return false;
    }
    // A socket pair rather than a pipe: a send to a guard that is gone fails with EPIPE
    // (MSG_NOSIGNAL) instead of raising SIGPIPE. Close-on-exec keeps the host's end out of
    // every other child (the web engine's processes), so that the guard sees EOF exactly when
    // the host is gone.
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        m_log("no pipe for the guard: " + errorText(errno));
        return false;
    }
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) {
        m_log("no pipe for the guard: " + errorText(errno));
        closeQuietly(channel[0]);
        closeQuietly(channel[1]);
        return false;
    }
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    // Everything the child needs is built before fork: between fork and exec only
    // async-signal-safe calls.
    std::vector<char*> argv;
    argv.push_back(m_program.data());
    for (std::string& argument : m_arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        // Forked twice, so that the guard is never the host's child (no zombie, nothing for
        // the host's own child handling) and leads a session of its own: the end of the
        // host's process group or terminal does not reach it.
        const pid_t guard = ::fork();
        if (guard != 0)
            ::_exit(guard < 0 ? 1 : 0);
        ::setsid();
        ::dup2(channel[1], STDIN_FILENO);
        if (devNull >= 0)
            ::dup2(devNull, STDOUT_FILENO);
        ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execv(argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(status[1], &error, sizeof error);
        ::_exit(127);
    }
    const int forkError = errno;
    closeQuietly(channel[1]);
    closeQuietly(status[1]);
    closeQuietly(devNull);
    if (child < 0) {
        m_log("the guard cannot be started: " + errorText(forkError));
        closeQuietly(channel[0]);
        closeQuietly(status[0]);
        return false;
    }
    int childStatus = 0;
    while (::waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
    }
    // The status pipe closes on exec; an error number arrives only when exec failed.
    int execError = 0;
    ssize_t got;
    while ((got = ::read(status[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    closeQuietly(status[0]);
    if (got > 0 || !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) {
        m_log("the guard " + m_program + " did not start: " +
              (got > 0 ? errorText(execError) : std::string("its start-up process failed")));
        closeQuietly(channel[0]);
        return false;
    }
    m_fd = channel[0];
    return true;
}

bool GuardClient::send(const std::string& line)
{
    if (line.empty()) {
        m_log("a setting or value the guard cannot carry was not sent");
        return false;
    }
    if (m_fd < 0) {
        if (m_broken)
            return false;
        if (!start()) {
            m_broken = true;
            return false;
        }
    }
    std::string_view left = line;
    while (!left.empty()) {
        const ssize_t sent = ::send(m_fd, left.data(), left.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            m_log("the guard is gone (" + errorText(errno) +
                  "): changed desktop settings stay as they are when the game ends");
            closeQuietly(m_fd);
            m_fd = -1;
            m_broken = true;
            return false;
        }
        left.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool GuardClient::claim(const std::string& setting, const std::string& restore,
                        const std::string& set)
{
    return send(formatGuardLine({GuardMessage::Kind::Claim, setting, restore, set}));
}

bool GuardClient::release(const std::string& setting)
{
    return send(formatGuardLine({GuardMessage::Kind::Release, setting, {}, {}}));
}
