#pragma once

// A helper program started by a storage test and ended by it at any moment, the same on every
// platform: child_process_posix.cpp and child_process_win32.cpp.

#include <cstdint>
#include <string>
#include <vector>

class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Starts the program of this name from the folder of the running test, its standard output
    /// into a pipe; false when it could not start.
    bool start(const std::string& program, const std::vector<std::string>& arguments);
    /// One byte the child wrote; false once it closed its output or ended.
    bool readByte(char& out);
    /// Ends it at once, wherever it is (SIGKILL, TerminateProcess).
    void kill();
    /// Waits for its end: its exit code, or -1 when it was killed.
    int wait();
    /// Its process identity while it runs, and after it ended.
    std::uint64_t id() const { return m_id; }

private:
    std::uint64_t m_id = 0;
    std::intptr_t m_process = 0;
    std::intptr_t m_output = -1;
    bool m_killed = false;
    bool m_waited = false;
};
