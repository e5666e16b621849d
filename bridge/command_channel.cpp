#include "command_channel.h"

#include "log.h"

#include <array>
#include <exception>

namespace {

constexpr auto kInvokeOpen = u"<invoke name=\"";
constexpr auto kInvokeArguments = u"\" returntype=\"void\"><arguments><string>";
constexpr auto kInvokeClose = u"</string></arguments></invoke>";

} // namespace

GameCommandChannel::GameCommandChannel(PlayerControl& player, HostActions& actions)
    : m_player(player), m_actions(actions)
{}

GameCommandChannel::~GameCommandChannel() = default;

std::span<const GameCommandChannel::Command> GameCommandChannel::commandTable()
{
    // The order is the order in which names are tested; the first equal name wins.
    static constexpr std::array<GameCommandChannel::Command, 12> table{{
        {"GetPlayerList", &GameCommandChannel::getPlayerList},
        {"CreatePlayer", &GameCommandChannel::createPlayer},
        {"LoadLevelData", &GameCommandChannel::loadLevelData},
        {"SaveLevelData", &GameCommandChannel::saveLevelData},
        {"DeletePlayer", &GameCommandChannel::deletePlayer},
        {"quit", &GameCommandChannel::quit},
        {"game_fullscrn", &GameCommandChannel::gameFullscreen},
        {"ReadHighScores", &GameCommandChannel::readHighScores},
        {"SaveHighScores", &GameCommandChannel::saveHighScores},
        {"ShowSurvey", &GameCommandChannel::showSurvey},
        {"ReadConfigData", &GameCommandChannel::readConfigData},
        {"WriteConfigData", &GameCommandChannel::writeConfigData},
    }};
    return table;
}

void GameCommandChannel::setSaveFolder(const QString& saveFolder)
{
    m_profiles = std::make_unique<ProfileStore>(saveFolder);
    m_documents = std::make_unique<GameDocuments>(saveFolder);
}

void GameCommandChannel::flashPlayer_FSCommand(const QString& command, const QString& args)
{
    HandleGameCommand(command, args);
}

void GameCommandChannel::HandleGameCommand(const QString& command, const QString& args)
{
    if (m_trace)
        m_trace("command", {command, args});
    for (const Command& row : commandTable()) {
        // Exact and case-sensitive over the whole string: "Quit" and "quit " are not "quit".
        if (command != QLatin1StringView(row.name))
            continue;
        try {
            (this->*row.handler)(args);
        } catch (const std::exception& e) {
            qCWarning(lcChannel) << "command" << command << "failed:" << e.what();
        } catch (...) {
            qCWarning(lcChannel) << "command" << command << "failed with an unknown error";
        }
        return;
    }
}

QString GameCommandChannel::invocationDocument(const QString& fnName, const QString& fnArg)
{
    QString document;
    document.reserve(80 + fnName.size() + fnArg.size());
    document += QStringView(kInvokeOpen);
    document += fnName;
    document += QStringView(kInvokeArguments);
    document += fnArg;
    document += QStringView(kInvokeClose);
    return document;
}

void GameCommandChannel::FlashCallFunction(const QString& fnName, const QString& fnArg)
{
    const QString document = invocationDocument(fnName, fnArg);
    if (m_trace)
        m_trace("invoke", {document});
    if (!m_player.CallFunction(document))
        qCWarning(lcChannel) << "the player refused the call of" << fnName;
}

ProfileStore* GameCommandChannel::profiles(const char* command)
{
    if (!m_profiles)
        qCWarning(lcChannel) << command << "arrived before the data folder was known; ignored";
    return m_profiles.get();
}

GameDocuments* GameCommandChannel::documents(const char* command)
{
    if (!m_documents)
        qCWarning(lcChannel) << command << "arrived before the data folder was known; ignored";
    return m_documents.get();
}

void GameCommandChannel::getPlayerList(const QString&)
{
    if (auto* store = profiles("GetPlayerList"))
        FlashCallFunction(QStringLiteral("PlayerLoadComplete"), store->GetPlayerList());
}

void GameCommandChannel::createPlayer(const QString& args)
{
    if (auto* store = profiles("CreatePlayer"))
        store->CreatePlayer(args);
}

void GameCommandChannel::loadLevelData(const QString& args)
{
    if (auto* store = profiles("LoadLevelData"))
        FlashCallFunction(QStringLiteral("LevelLoadComplete"), store->LoadLevelData(args));
}

void GameCommandChannel::saveLevelData(const QString& args)
{
    if (auto* store = profiles("SaveLevelData"))
        store->SaveLevelData(args);
}

void GameCommandChannel::deletePlayer(const QString& args)
{
    if (auto* store = profiles("DeletePlayer"))
        store->DeletePlayer(args);
}

void GameCommandChannel::quit(const QString&)
{
    m_actions.quit();
}

void GameCommandChannel::gameFullscreen(const QString& args)
{
    m_actions.gameFullscreen(args);
}

void GameCommandChannel::readHighScores(const QString&)
{
    if (auto* docs = documents("ReadHighScores"))
        FlashCallFunction(QStringLiteral("HSReadComplete"), docs->ReadHighScores());
}

void GameCommandChannel::saveHighScores(const QString& args)
{
    if (auto* docs = documents("SaveHighScores"))
        docs->SaveHighScores(args);
}

void GameCommandChannel::showSurvey(const QString&)
{
    m_actions.showSurvey();
}

void GameCommandChannel::readConfigData(const QString&)
{
    if (auto* docs = documents("ReadConfigData"))
        FlashCallFunction(QStringLiteral("ConfigDataReadComplete"), docs->ReadConfigData());
}

void GameCommandChannel::writeConfigData(const QString& args)
{
    if (auto* docs = documents("WriteConfigData"))
        docs->WriteConfigData(args);
}
