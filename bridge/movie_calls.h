#pragma once

#include <string>

/// Every call the host makes into the movie, one method a call, so that no caller spells a
/// function of the movie. Arguments are handed to the movie as they are, in the order of the
/// calls.
class MovieCalls
{
public:
    virtual ~MovieCalls() = default;

    /// "SwitchFullscreenMarker": the presentation in force, after every switch or refusal.
    virtual void tellPresentation(bool fullScreen) = 0;
    /// "notifyGame": "gainedFocus" while the game is in front, "lostFocus" when it leaves it.
    virtual void tellFocus(bool inFront) = 0;
    /// "PlayerLoadComplete": the answer to GetPlayerList.
    virtual void answerPlayerList(const std::string& players) = 0;
    /// "LevelLoadComplete": the answer to LoadLevelData.
    virtual void answerLevel(const std::string& level) = 0;
    /// "HSReadComplete": the answer to ReadHighScores.
    virtual void answerHighScores(const std::string& scores) = 0;
    /// "ConfigDataReadComplete": the answer to ReadConfigData.
    virtual void answerConfig(const std::string& config) = 0;
};
