#include "tests/storage/child_process.h"

#include <windows.h>

namespace {

std::wstring besideThisProgram(const std::string& name)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + std::wstring(name.begin(), name.end()) +
           L".exe";
}

std::wstring quoted(const std::string& argument)
{
    // The arguments the storage tests pass hold no quotes of their own.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, argument.data(), int(argument.size()), nullptr, 0);
    std::wstring wide(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, argument.data(), int(argument.size()), wide.data(), size);
    return L"\"" + wide + L"\"";
}

HANDLE handle(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

ChildProcess::~ChildProcess()
{
    if (m_process && !m_waited) {
        kill();
        wait();
    }
    if (m_process)
        CloseHandle(handle(m_process));
    if (m_output != -1)
        CloseHandle(handle(m_output));
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!CreatePipe(&reader, &writer, &inherit, 0))
        return false;
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    const std::wstring path = besideThisProgram(program);
    std::wstring commandLine = L"\"" + path + L"\"";
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(writer);
    if (!started) {
        CloseHandle(reader);
        return false;
    }
    CloseHandle(process.hThread);
    m_process = reinterpret_cast<std::intptr_t>(process.hProcess);
    m_output = reinterpret_cast<std::intptr_t>(reader);
    m_id = process.dwProcessId;
    return true;
}

bool ChildProcess::readByte(char& out)
{
    DWORD got = 0;
    return m_output != -1 && ReadFile(handle(m_output), &out, 1, &got, nullptr) && got == 1;
}

void ChildProcess::kill()
{
    if (m_process && !m_waited && TerminateProcess(handle(m_process), 0xDEAD))
        m_killed = true;
}

int ChildProcess::wait()
{
    if (m_waited || !m_process)
        return -1;
    WaitForSingleObject(handle(m_process), INFINITE);
    m_waited = true;
    DWORD code = 0;
    GetExitCodeProcess(handle(m_process), &code);
    return m_killed && code == 0xDEAD ? -1 : int(code);
}
