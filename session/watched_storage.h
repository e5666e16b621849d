#pragma once

#include "bridge/game_storage.h"
#include "session/save_notice.h"

#include <functional>

/// The storage as the session hands it to the command channel: every call goes through to the
/// real storage unchanged, and what became of each change is handed to the session as well, so
/// that a save that failed can be told to the player while the channel and the movie hear
/// exactly what they always did.
class WatchedStorage : public GameStorage
{
public:
    using Heard = std::function<void(SaveKind kind, const SaveOutcome& outcome)>;

    WatchedStorage(GameStorage& storage, Heard heard)
        : m_storage(storage), m_heard(std::move(heard))
    {}

    void useFolder(std::string_view folder) override { m_storage.useFolder(folder); }
    std::string GetPlayerList() override { return m_storage.GetPlayerList(); }
    SaveOutcome CreatePlayer(std::string_view name) override
    {
        return told(SaveKind::NewPlayer, m_storage.CreatePlayer(name));
    }
    std::string LoadLevelData(std::string_view name) override
    {
        return m_storage.LoadLevelData(name);
    }
    SaveOutcome SaveLevelData(std::string_view name, std::string_view data) override
    {
        return told(SaveKind::Progress, m_storage.SaveLevelData(name, data));
    }
    SaveOutcome DeletePlayer(std::string_view name) override
    {
        return told(SaveKind::DeletedPlayer, m_storage.DeletePlayer(name));
    }
    std::string ReadHighScores() override { return m_storage.ReadHighScores(); }
    SaveOutcome SaveHighScores(std::string_view table) override
    {
        return told(SaveKind::HighScores, m_storage.SaveHighScores(table));
    }
    std::string ReadConfigData() override { return m_storage.ReadConfigData(); }
    SaveOutcome WriteConfigData(std::string_view data) override
    {
        return told(SaveKind::Settings, m_storage.WriteConfigData(data));
    }

private:
    SaveOutcome told(SaveKind kind, SaveOutcome outcome)
    {
        m_heard(kind, outcome);
        return outcome;
    }

    GameStorage& m_storage;
    Heard m_heard;
};
