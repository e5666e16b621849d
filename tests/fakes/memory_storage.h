#pragma once

#include "bridge/game_storage.h"

#include <map>
#include <string>
#include <string_view>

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
