#pragma once

#include "bridge/save_outcome.h"

#include <string>
#include <string_view>

/// The saves behind the game's commands: the players' profiles, the high scores and the
/// configuration, in one data folder. Text is UTF-8. A failure is logged by the storage with
/// its reason and leaves every stored file as it was; each change answers with its outcome, for
/// whoever tells the player (the game itself hears nothing of it).
class GameStorage
{
public:
    virtual ~GameStorage() = default;

    /// The saves go to this folder from now on.
    virtual void useFolder(std::string_view folder) = 0;

    /// Player names in capitals joined by ",", the most recently written first; "" for none.
    virtual std::string GetPlayerList() = 0;
    /// Creates the profile empty, or empties an existing one.
    virtual SaveOutcome CreatePlayer(std::string_view name) = 0;
    /// The profile's whole text as stored; "" when it is missing, unreadable or refused.
    virtual std::string LoadLevelData(std::string_view name) = 0;
    /// Replaces the profile's content with data and a line end.
    virtual SaveOutcome SaveLevelData(std::string_view name, std::string_view data) = 0;
    virtual SaveOutcome DeletePlayer(std::string_view name) = 0;
    /// The high-score table, or the built-in one when none is stored.
    virtual std::string ReadHighScores() = 0;
    virtual SaveOutcome SaveHighScores(std::string_view table) = 0;
    /// The configuration, or the built-in one when none is stored.
    virtual std::string ReadConfigData() = 0;
    virtual SaveOutcome WriteConfigData(std::string_view data) = 0;
};
