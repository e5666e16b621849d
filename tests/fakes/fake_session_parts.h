#pragma once

#include "session/session_host.h"
#include "tests/fakes/fake_game_window.h"
#include "tests/fakes/memory_storage.h"
#include "tests/fakes/recording_player.h"

#include <cstdio>
#include <string>
#include <vector>

/// A port whose window is a FakeGameWindow: the window's steps and messages go to `fakeWindow`,
/// the notice of saves to `saveNotice` (empty while none is shown) and the shared log.
class FakeWindowHost : public SessionHost
{
public:
    explicit FakeWindowHost(std::vector<std::string>& log) : fakeWindow(log), m_windowLog(log) {}

    GameWindow& window() override { return fakeWindow; }
    void showSaveNotice(const std::string& text) override
    {
        m_windowLog.push_back("save notice " + text);
        saveNotice = text;
    }
    void hideSaveNotice() override
    {
        m_windowLog.push_back("save notice hidden");
        saveNotice.clear();
    }

    FakeGameWindow fakeWindow;
    std::string saveNotice;

private:
    std::vector<std::string>& m_windowLog;
};

/// The program around a session: the window is a FakeGameWindow, the player a RecordingPlayer,
/// and every step, caption, message, warning and end lands in one shared log. The data folder
/// is only a name; nothing is made.
class FakeSessionHost : public FakeWindowHost
{
public:
    FakeSessionHost(std::vector<std::string>& log, PlayerWindows& windows)
        : FakeWindowHost(log), recorder(&log), m_log(log), m_windows(windows)
    {}

    void setCaption(const std::string& caption) override { m_log.push_back("caption " + caption); }
    int titleBarHeight() override
    {
        m_log.push_back("title bar height");
        return 23;
    }
    bool anotherGameRuns() override
    {
        m_log.push_back(anotherRuns ? "instance test: another runs" : "instance test: alone");
        return anotherRuns;
    }
    std::string dataFolderFor(const std::string& gameTitle) override
    {
        m_log.push_back("data folder of " + gameTitle);
        return "/home/p/.local/share/Orvanta Games/" + gameTitle;
    }
    bool makeFolder(const std::string& path) override
    {
        m_log.push_back("make folder " + path);
        return folderMade;
    }
    void logInto(const std::string& folder) override
    {
        m_log.push_back("log into " + folder);
        logFolder = folder;
    }
    PlayerControl& player() override
    {
        if (!playerMade)
            m_log.push_back("player made");
        playerMade = true;
        return recorder;
    }
    PlayerWindows& playerWindows() override { return m_windows; }
    void log(Severity severity, const char* area, const std::string& line) override
    {
        if (severity == Severity::Warning)
            m_log.push_back(std::string("warn ") + area + ": " + line);
    }
    void endAtOnce(int status) override
    {
        m_log.push_back("end " + std::to_string(status));
        if (reallyEnd) {
            // Only what it prints can tell a parent what ran before the end.
            for (const std::string& step : m_log)
                std::fprintf(stderr, "%s\n", step.c_str());
            endProcessAtOnce(status);
        }
    }

    void endWithMessage(const std::string& text) override
    {
        m_log.push_back("end with message " + text.substr(0, text.find('\n')));
    }

    RecordingPlayer recorder;
    bool playerMade = false;
    bool anotherRuns = false;
    bool folderMade = true;
    std::string logFolder;
    bool reallyEnd = false;

private:
    std::vector<std::string>& m_log;
    PlayerWindows& m_windows;
};
