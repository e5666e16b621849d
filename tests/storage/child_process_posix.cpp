#include "tests/storage/child_process.h"

#include <climits>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string besideThisProgram(const std::string& name)
{
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, length > 0 ? std::size_t(length) : 0);
    return path.substr(0, path.rfind('/') + 1) + name;
}

} // namespace

ChildProcess::~ChildProcess()
{
    if (m_id && !m_waited) {
        kill();
        wait();
    }
    if (m_output >= 0)
        ::close(int(m_output));
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string path = besideThisProgram(program);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return false;
    }
    m_id = std::uint64_t(pid);
    m_output = fds[0];
    return true;
}

bool ChildProcess::readByte(char& out)
{
    return m_output >= 0 && ::read(int(m_output), &out, 1) == 1;
}

void ChildProcess::kill()
{
    if (m_id && !m_waited)
        ::kill(pid_t(m_id), SIGKILL);
}

int ChildProcess::wait()
{
    if (m_waited || !m_id)
        return -1;
    int status = 0;
    if (::waitpid(pid_t(m_id), &status, 0) != pid_t(m_id))
        return -1;
    m_waited = true;
    if (WIFSIGNALED(status))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
