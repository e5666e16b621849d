#include "bridge/command_channel.h"

#include "bridge/channel_trace.h"

#include <exception>

namespace {

constexpr std::string_view kInvokeOpen = "<invoke name=\"";
constexpr std::string_view kInvokeArguments = "\" returntype=\"void\"><arguments><string>";
constexpr std::string_view kInvokeClose = "</string></arguments></invoke>";

} // namespace

// Names are unique, so the order of the rows is only the order in which they are read.
const GameCommandChannel::Command GameCommandChannel::Commands[] = {
    {"GetPlayerList", Takes::Text, true, &GameCommandChannel::getPlayerList},
    {"CreatePlayer", Takes::Text, true, &GameCommandChannel::createPlayer},
    {"LoadLevelData", Takes::Text, true, &GameCommandChannel::loadLevelData},
    {"SaveLevelData", Takes::NameAndData, true, &GameCommandChannel::saveLevelData},
    {"DeletePlayer", Takes::Text, true, &GameCommandChannel::deletePlayer},
    {"quit", Takes::Text, false, &GameCommandChannel::quit},
    {"game_fullscrn", Takes::Text, false, &GameCommandChannel::gameFullscreen},
    {"ReadHighScores", Takes::Text, true, &GameCommandChannel::readHighScores},
    {"SaveHighScores", Takes::Text, true, &GameCommandChannel::saveHighScores},
    {"ShowSurvey", Takes::Text, false, &GameCommandChannel::showSurvey},
    {"ReadConfigData", Takes::Text, true, &GameCommandChannel::readConfigData},
    {"WriteConfigData", Takes::Text, true, &GameCommandChannel::writeConfigData},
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
            return (this->*row.handler)(arguments);
        } catch (const std::exception& e) {
            m_warn("command " + command + " failed: " + e.what());
        } catch (...) {
            m_warn("command " + command + " failed with an unknown error");
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::string GameCommandChannel::invocationDocument(std::string_view function,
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

void GameCommandChannel::callMovie(const std::string& function, const std::string& argument)
{
    // Before the movie is assigned there is nobody to hear it.
    if (!m_player)
        return;
    const std::string document = invocationDocument(function, argument);
    trace("invoke", {document});
    m_player->callFunction(document);
}

std::optional<SessionRequest> GameCommandChannel::getPlayerList(const Arguments&)
{
    callMovie("PlayerLoadComplete", m_storage.GetPlayerList());
    return std::nullopt;
}

std::optional<SessionRequest> GameCommandChannel::createPlayer(const Arguments& args)
{
    m_storage.CreatePlayer(args.text);
    return std::nullopt;
}

std::optional<SessionRequest> GameCommandChannel::loadLevelData(const Arguments& args)
{
    callMovie("LevelLoadComplete", m_storage.LoadLevelData(args.text));
    return std::nullopt;
}

std::optional<SessionRequest> GameCommandChannel::saveLevelData(const Arguments& args)
{
    m_storage.SaveLevelData(args.name, args.data);
    return std::nullopt;
}

std::optional<SessionRequest> GameCommandChannel::deletePlayer(const Arguments& args)
{
    m_storage.DeletePlayer(args.text);
    return std::nullopt;
}

std::optional<SessionRequest> GameCommandChannel::quit(const Arguments&)
{
    return SessionRequest::Quit;
}

std::optional<SessionRequest> GameCommandChannel::gameFullscreen(const Arguments& args)
{
    if (args.text == "true")
        return SessionRequest::FullScreen;
    if (args.text == "false")
        return SessionRequest::Windowed;
    return std::nullopt;
}

std::optional<SessionRequest> GameCommandChannel::readHighScores(const Arguments&)
{
    callMovie("HSReadComplete", m_storage.ReadHighScores());
    return std::nullopt;
}

std::optional<SessionRequest> GameCommandChannel::saveHighScores(const Arguments& args)
{
    m_storage.SaveHighScores(args.text);
    return std::nullopt;
}

std::optional<SessionRequest> GameCommandChannel::showSurvey(const Arguments&)
{
    return SessionRequest::ShowSurvey;
}

std::optional<SessionRequest> GameCommandChannel::readConfigData(const Arguments&)
{
    callMovie("ConfigDataReadComplete", m_storage.ReadConfigData());
    return std::nullopt;
}

std::optional<SessionRequest> GameCommandChannel::writeConfigData(const Arguments& args)
{
    m_storage.WriteConfigData(args.text);
    return std::nullopt;
}
