#include "bridge/command_channel.h"

#include "bridge/channel_trace.h"

#include <exception>

namespace {

using Arguments = GameCommandChannel::Arguments;
using Outcome = GameCommandChannel::Outcome;

Outcome withAnswer(std::string text)
{
    return {std::move(text), std::nullopt};
}

Outcome noAnswer()
{
    return {};
}

Outcome forSession(SessionRequest request)
{
    return {{}, request};
}

} // namespace

// Names are unique, so the order of the rows is only the order in which they are read.
const GameCommandChannel::Command GameCommandChannel::Commands[] = {
    {"GetPlayerList", Takes::Text, true,
     [](GameStorage& storage, const Arguments&) { return withAnswer(storage.GetPlayerList()); },
     &MovieCalls::answerPlayerList},
    {"CreatePlayer", Takes::Text, true,
     [](GameStorage& storage, const Arguments& args) {
         storage.CreatePlayer(args.text);
         return noAnswer();
     },
     nullptr},
    {"LoadLevelData", Takes::Text, true,
     [](GameStorage& storage, const Arguments& args) {
         return withAnswer(storage.LoadLevelData(args.text));
     },
     &MovieCalls::answerLevel},
    {"SaveLevelData", Takes::NameAndData, true,
     [](GameStorage& storage, const Arguments& args) {
         storage.SaveLevelData(args.name, args.data);
         return noAnswer();
     },
     nullptr},
    {"DeletePlayer", Takes::Text, true,
     [](GameStorage& storage, const Arguments& args) {
         storage.DeletePlayer(args.text);
         return noAnswer();
     },
     nullptr},
    {"quit", Takes::Text, false,
     [](GameStorage&, const Arguments&) { return forSession(SessionRequest::Quit); }, nullptr},
    {"game_fullscrn", Takes::Text, false,
     [](GameStorage&, const Arguments& args) {
         if (args.text == "true")
             return forSession(SessionRequest::FullScreen);
         if (args.text == "false")
             return forSession(SessionRequest::Windowed);
         return noAnswer();
     },
     nullptr},
    {"ReadHighScores", Takes::Text, true,
     [](GameStorage& storage, const Arguments&) { return withAnswer(storage.ReadHighScores()); },
     &MovieCalls::answerHighScores},
    {"SaveHighScores", Takes::Text, true,
     [](GameStorage& storage, const Arguments& args) {
         storage.SaveHighScores(args.text);
         return noAnswer();
     },
     nullptr},
    {"ShowSurvey", Takes::Text, false,
     [](GameStorage&, const Arguments&) { return forSession(SessionRequest::ShowSurvey); },
     nullptr},
    {"ReadConfigData", Takes::Text, true,
     [](GameStorage& storage, const Arguments&) { return withAnswer(storage.ReadConfigData()); },
     &MovieCalls::answerConfig},
    {"WriteConfigData", Takes::Text, true,
     [](GameStorage& storage, const Arguments& args) {
         storage.WriteConfigData(args.text);
         return noAnswer();
     },
     nullptr},
};

GameCommandChannel::GameCommandChannel(GameStorage& storage, Warn warn)
    : m_storage(storage), m_warn(std::move(warn))
{}

void GameCommandChannel::setSaveFolder(const std::string& saveFolder)
{
    m_storage.useFolder(saveFolder);
    m_folderKnown = true;
}

void GameCommandChannel::setTrace(std::function<std::int64_t()> clock,
                                  std::function<void(const std::string& line)> write)
{
    m_movie.setTrace(clock, write);
    m_traceClock = std::move(clock);
    m_traceWrite = std::move(write);
}

void GameCommandChannel::trace(std::string_view kind,
                               std::initializer_list<std::string_view> fields)
{
    if (m_traceWrite)
        m_traceWrite(ChannelTrace::line(m_traceClock ? m_traceClock() : 0, kind, fields));
}

std::optional<SessionRequest> GameCommandChannel::handle(const std::string& command,
                                                         const std::string& args)
{
    trace("command", {command, args});
    for (const Command& row : Commands) {
        // Exact and case-sensitive over the whole string: "Quit" and "quit " are not "quit".
        if (command != row.name)
            continue;
        if (row.stores && !m_folderKnown) {
            m_warn(command + " arrived before the data folder was known; ignored");
            return std::nullopt;
        }
        try {
            Arguments arguments;
            if (row.takes == Takes::NameAndData) {
                const std::size_t nameEnd = args.find('|');
                if (nameEnd == std::string::npos) {
                    m_warn(command + " without a \"|\" carries no level data; nothing saved");
                    return std::nullopt;
                }
                const std::size_t dataEnd = args.find('|', nameEnd + 1);
                const std::string_view whole = args;
                arguments.name = whole.substr(0, nameEnd);
                arguments.data =
                    whole.substr(nameEnd + 1, dataEnd == std::string::npos ? std::string_view::npos
                                                                           : dataEnd - nameEnd - 1);
            } else {
                arguments.text = args;
            }
            Outcome outcome = row.handler(m_storage, arguments);
            if (row.answer)
                (m_movie.*row.answer)(outcome.answer);
            return outcome.request;
        } catch (const std::exception& e) {
            m_warn("command " + command + " failed: " + e.what());
        } catch (...) {
            m_warn("command " + command + " failed with an unknown error");
        }
        return std::nullopt;
    }
    return std::nullopt;
}
