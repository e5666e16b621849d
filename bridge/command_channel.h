#pragma once

#include "bridge/game_storage.h"
#include "bridge/host_actions.h"
#include "bridge/player_control.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// The channel between the game movie and the host: commands in, function calls out. Each
/// command's argument is taken apart once, by the command table, before its handler runs.
/// Everything runs on the thread of the main window.
class GameCommandChannel
{
public:
    /// Takes one warning line: a failing command, a refused call, a command that came early.
    using Warn = std::function<void(const std::string& line)>;

    GameCommandChannel(PlayerControl& player, GameStorage& storage, HostActions& actions,
                       Warn warn);
    GameCommandChannel(const GameCommandChannel&) = delete;
    GameCommandChannel& operator=(const GameCommandChannel&) = delete;

    /// Points the storage commands at the data folder; commands before this store nothing.
    void setSaveFolder(const std::string& saveFolder);
    /// Traces every command that comes in and every document that goes out, as lines of the
    /// trace's text (bridge/channel_trace.h) handed to write; clock tells the microseconds since
    /// the program started.
    void setTrace(std::function<std::int64_t()> clock,
                  std::function<void(const std::string& line)> write);

    /// The player's FSCommand event.
    void flashPlayer_FSCommand(const std::string& command, const std::string& args);
    /// Runs the row of the command table whose name equals the command exactly; any other name
    /// is ignored. A failing branch is logged and never escapes.
    void HandleGameCommand(const std::string& command, const std::string& args);
    /// Calls one function of the movie with one string argument.
    void FlashCallFunction(const std::string& fnName, const std::string& fnArg);

    /// The invocation document for one call, built from its fixed pieces; nothing is escaped.
    static std::string invocationDocument(std::string_view fnName, std::string_view fnArg);

private:
    /// A command's argument as its row takes it apart.
    struct Arguments
    {
        /// The whole argument.
        std::string_view text;
        /// For "name|data": up to the first "|", and from there up to the next "|" (any
        /// further pieces are dropped).
        std::string_view name;
        std::string_view data;
    };
    enum class Takes
    {
        Text,
        NameAndData
    };
    struct Command
    {
        std::string_view name;
        Takes takes;
        /// Touches the data folder, so it waits for the folder to be known.
        bool stores;
        void (GameCommandChannel::*handler)(const Arguments& args);
    };
    static const Command Commands[];

    void trace(std::string_view kind, std::initializer_list<std::string_view> fields);

    void getPlayerList(const Arguments& args);
    void createPlayer(const Arguments& args);
    void loadLevelData(const Arguments& args);
    void saveLevelData(const Arguments& args);
    void deletePlayer(const Arguments& args);
    void quit(const Arguments& args);
    void gameFullscreen(const Arguments& args);
    void readHighScores(const Arguments& args);
    void saveHighScores(const Arguments& args);
    void showSurvey(const Arguments& args);
    void readConfigData(const Arguments& args);
    void writeConfigData(const Arguments& args);

    PlayerControl& m_player;
    GameStorage& m_storage;
    HostActions& m_actions;
    Warn m_warn;
    bool m_folderKnown = false;
    std::function<std::int64_t()> m_traceClock;
    std::function<void(const std::string& line)> m_traceWrite;
};
