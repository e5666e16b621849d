#pragma once

#include "bridge/movie_calls.h"
#include "bridge/player_control.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// The calls made as invocation documents handed to the player control, which the page turns
/// into calls of the movie's functions.
class PlayerMovieCalls : public MovieCalls
{
public:
    /// The player that plays the movie; calls before it is there are heard by nobody.
    void connectPlayer(PlayerControl& player) { m_player = &player; }
    /// Every document that goes out is traced as an "invoke" record (bridge/channel_trace.h).
    void setTrace(std::function<std::int64_t()> clock,
                  std::function<void(const std::string& line)> write);

    void tellPresentation(bool fullScreen) override;
    void tellFocus(bool inFront) override;
    void answerPlayerList(const std::string& players) override;
    void answerLevel(const std::string& level) override;
    void answerHighScores(const std::string& scores) override;
    void answerConfig(const std::string& config) override;

    /// Calls one function of the movie with one string argument.
    void call(std::string_view function, std::string_view argument);

    /// The invocation document for one call, built from its fixed pieces; nothing is escaped.
    static std::string invocationDocument(std::string_view function, std::string_view argument);

private:
    PlayerControl* m_player = nullptr;
    std::function<std::int64_t()> m_traceClock;
    std::function<void(const std::string& line)> m_traceWrite;
};
