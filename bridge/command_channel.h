#pragma once

#include "host_actions.h"
#include "player_control.h"
#include "storage/game_documents.h"
#include "storage/profile_store.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>

/// The channel between the game movie and the host: commands in, function calls out.
/// Everything runs on the thread of the main window.
class GameCommandChannel
{
public:
    /// One line of the optional trace: a command that came in (name, argument) or a document
    /// that went out.
    using TraceSink = std::function<void(const char* kind, const QStringList& fields)>;

    GameCommandChannel(PlayerControl& player, HostActions& actions);
    ~GameCommandChannel();
    GameCommandChannel(const GameCommandChannel&) = delete;
    GameCommandChannel& operator=(const GameCommandChannel&) = delete;

    /// Points the storage commands at the data folder; commands before this store nothing.
    void setSaveFolder(const QString& saveFolder);
    void setTrace(TraceSink sink) { m_trace = std::move(sink); }

    /// The player's FSCommand event.
    void flashPlayer_FSCommand(const QString& command, const QString& args);
    /// Runs the first row of the command table whose name equals the command exactly;
    /// any other name is ignored. A failing branch is logged and never escapes.
    void HandleGameCommand(const QString& command, const QString& args);
    /// Calls one function of the movie with one string argument.
    void FlashCallFunction(const QString& fnName, const QString& fnArg);

    /// The invocation document for one call, built from its fixed pieces; nothing is escaped.
    static QString invocationDocument(const QString& fnName, const QString& fnArg);

    struct Command
    {
        const char* name;
        void (GameCommandChannel::*handler)(const QString& args);
    };
    /// The command table, in the order in which names are tested.
    static std::span<const Command> commandTable();

private:
    void getPlayerList(const QString& args);
    void createPlayer(const QString& args);
    void loadLevelData(const QString& args);
    void saveLevelData(const QString& args);
    void deletePlayer(const QString& args);
    void quit(const QString& args);
    void gameFullscreen(const QString& args);
    void readHighScores(const QString& args);
    void saveHighScores(const QString& args);
    void showSurvey(const QString& args);
    void readConfigData(const QString& args);
    void writeConfigData(const QString& args);

    /// The storage for the data folder, or null (logged) before the folder is known.
    ProfileStore* profiles(const char* command);
    GameDocuments* documents(const char* command);

    PlayerControl& m_player;
    HostActions& m_actions;
    std::unique_ptr<ProfileStore> m_profiles;
    std::unique_ptr<GameDocuments> m_documents;
    TraceSink m_trace;
};
