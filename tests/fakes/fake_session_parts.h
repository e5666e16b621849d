#pragma once

#include "bridge/game_storage.h"
#include "shell/data_folder.h"
#include "shell/host_lifecycle.h"
#include "shell/instance_check.h"
#include "shell/session_host.h"
#include "tests/fakes/recording_player.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

/// The program around a session: the player is a RecordingPlayer, and every caption, message,
/// warning and end lands in a shared log.
class FakeSessionHost : public SessionHost
{
public:
    FakeSessionHost(std::vector<std::string>& log, PlayerWindows& windows)
        : m_log(log), m_windows(windows)
    {}

    void setCaption(const std::string& caption) override { m_log.push_back("caption " + caption); }
    int systemCaptionHeight() override { return 23; }
    PlayerControl& player() override
    {
        if (!playerMade)
            m_log.push_back("player made");
        playerMade = true;
        return recorder;
    }
    PlayerWindows& playerWindows() override { return m_windows; }
    void showMessage(const std::string& text, const std::string& caption) override
    {
        m_log.push_back("message " + caption + ": " + text);
    }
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

    RecordingPlayer recorder;
    bool playerMade = false;
    bool reallyEnd = false;

private:
    std::vector<std::string>& m_log;
    PlayerWindows& m_windows;
};

/// A data folder that is only a name; nothing is made.
class FakeDataFolder : public DataFolder
{
public:
    std::string pathFor(const std::string& gameTitle) override
    {
        return "/home/p/.local/share/Orvanta Games/" + gameTitle;
    }
    bool makeSureExists(const std::string&) override { return true; }
    void use(const std::string& path) override { inUse = path; }

    std::string inUse;
};

class FakeInstanceCheck : public InstanceCheck
{
public:
    bool previousInstanceRunning() override { return anotherRuns; }
    bool anotherRuns = false;
};

/// Saves kept in memory, in the shape the real storage answers: a profile read back has the
/// line end its save added, a missing document reads as its default.
class MemoryStorage : public GameStorage
{
public:
    void useFolder(std::string_view path) override { folder = path; }
    std::string GetPlayerList() override
    {
        std::string list;
        for (const auto& [name, data] : profiles)
            list += (list.empty() ? "" : ",") + name;
        return list;
    }
    bool CreatePlayer(std::string_view name) override
    {
        profiles[std::string(name)] = "";
        return true;
    }
    std::string LoadLevelData(std::string_view name) override
    {
        const auto found = profiles.find(std::string(name));
        return found == profiles.end() ? std::string() : found->second;
    }
    bool SaveLevelData(std::string_view name, std::string_view data) override
    {
        profiles[std::string(name)] = std::string(data) + "\r\n";
        return true;
    }
    bool DeletePlayer(std::string_view name) override
    {
        return profiles.erase(std::string(name)) > 0;
    }
    std::string ReadHighScores() override { return highScores; }
    bool SaveHighScores(std::string_view table) override
    {
        highScores = std::string(table) + "\r\n";
        return true;
    }
    std::string ReadConfigData() override { return config; }
    bool WriteConfigData(std::string_view data) override
    {
        config = std::string(data) + "\r\n";
        return true;
    }

    std::string folder;
    std::map<std::string, std::string> profiles;
    std::string highScores = "default scores";
    std::string config = "default config";
};
