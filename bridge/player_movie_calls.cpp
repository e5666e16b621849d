#include "bridge/player_movie_calls.h"

#include "bridge/channel_trace.h"

namespace {

constexpr std::string_view kInvokeOpen = "<invoke name=\"";
constexpr std::string_view kInvokeArguments = "\" returntype=\"void\"><arguments><string>";
constexpr std::string_view kInvokeClose = "</string></arguments></invoke>";

} // namespace

void PlayerMovieCalls::setTrace(std::function<std::int64_t()> clock,
                                std::function<void(const std::string& line)> write)
{
    m_traceClock = std::move(clock);
    m_traceWrite = std::move(write);
}

void PlayerMovieCalls::tellPresentation(bool fullScreen)
{
    call("SwitchFullscreenMarker", fullScreen ? "true" : "false");
}

void PlayerMovieCalls::tellFocus(bool inFront)
{
    call("notifyGame", inFront ? "gainedFocus" : "lostFocus");
}

void PlayerMovieCalls::answerPlayerList(const std::string& players)
{
    call("PlayerLoadComplete", players);
}

void PlayerMovieCalls::answerLevel(const std::string& level)
{
    call("LevelLoadComplete", level);
}

void PlayerMovieCalls::answerHighScores(const std::string& scores)
{
    call("HSReadComplete", scores);
}

void PlayerMovieCalls::answerConfig(const std::string& config)
{
    call("ConfigDataReadComplete", config);
}

std::string PlayerMovieCalls::invocationDocument(std::string_view function,
                                                 std::string_view argument)
{
    std::string document;
    document.reserve(kInvokeOpen.size() + kInvokeArguments.size() + kInvokeClose.size() +
                     function.size() + argument.size());
    document += kInvokeOpen;
    document += function;
    document += kInvokeArguments;
    document += argument;
    document += kInvokeClose;
    return document;
}

void PlayerMovieCalls::call(std::string_view function, std::string_view argument)
{
    // Before the movie is assigned there is nobody to hear it.
    if (!m_player)
        return;
    const std::string document = invocationDocument(function, argument);
    if (m_traceWrite)
        m_traceWrite(ChannelTrace::line(m_traceClock ? m_traceClock() : 0, "invoke", {document}));
    m_player->callFunction(document);
}
