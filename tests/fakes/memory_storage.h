#pragma once

#include "bridge/game_storage.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

/// Saves kept in memory, in the shape the real storage answers: a profile read back has the
/// line end its save added, a missing document reads as its default. While `failure` is set,
/// every change fails with it and stores nothing, as on a full disk.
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
    SaveOutcome CreatePlayer(std::string_view name) override
    {
        if (failure)
            return *failure;
        profiles[std::string(name)] = "";
        return SaveOutcome::wrote();
    }
    std::string LoadLevelData(std::string_view name) override
    {
        const auto found = profiles.find(std::string(name));
        return found == profiles.end() ? std::string() : found->second;
    }
    SaveOutcome SaveLevelData(std::string_view name, std::string_view data) override
    {
        if (failure)
            return *failure;
        profiles[std::string(name)] = std::string(data) + "\r\n";
        return SaveOutcome::wrote();
    }
    SaveOutcome DeletePlayer(std::string_view name) override
    {
        if (failure)
            return *failure;
        return profiles.erase(std::string(name)) > 0 ? SaveOutcome::wrote()
                                                     : SaveOutcome::refused();
    }
    std::string ReadHighScores() override { return highScores; }
    SaveOutcome SaveHighScores(std::string_view table) override
    {
        if (failure)
            return *failure;
        highScores = std::string(table) + "\r\n";
        return SaveOutcome::wrote();
    }
    std::string ReadConfigData() override { return config; }
    SaveOutcome WriteConfigData(std::string_view data) override
    {
        if (failure)
            return *failure;
        config = std::string(data) + "\r\n";
        return SaveOutcome::wrote();
    }

    std::string folder;
    std::map<std::string, std::string> profiles;
    std::string highScores = "default scores";
    std::string config = "default config";
    std::optional<SaveOutcome> failure;
};
