#pragma once

#include "bridge/game_storage.h"
#include "bridge/player_control.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// What the movie asked of the game session rather than of the storage.
enum class SessionRequest
{
    /// "quit": hand the display and the screen saver back, then end.
    Quit,
    /// "game_fullscrn" "true" and "false".
    FullScreen,
    Windowed,
    /// "ShowSurvey": put the screen saver back and end.
    ShowSurvey,
};

/// The channel between the game movie and the host: commands in, function calls out. Each
/// command's argument is taken apart once, by the command table, before its row runs; the
/// storage commands are carried out here, the others handed back to the caller as a request.
/// Everything runs on the thread of the main window.
class GameCommandChannel
{
public:
    /// Takes one warning line: a failing command, a command that came early.
    using Warn = std::function<void(const std::string& line)>;

    GameCommandChannel(GameStorage& storage, Warn warn);
    GameCommandChannel(const GameCommandChannel&) = delete;
    GameCommandChannel& operator=(const GameCommandChannel&) = delete;

    /// The player that plays the movie; calls before it is there are heard by nobody.
    void connectPlayer(PlayerControl& player) { m_player = &player; }
    /// Points the storage commands at the data folder; commands before this store nothing.
    void setSaveFolder(const std::string& saveFolder);
    /// Traces every command that comes in and every document that goes out, as lines of the
    /// trace's text (bridge/channel_trace.h) handed to write; clock tells the microseconds since
    /// the program started.
    void setTrace(std::function<std::int64_t()> clock,
                  std::function<void(const std::string& line)> write);

    /// Runs the row of the command table whose name equals the command exactly; any other name,
    /// and a game_fullscrn that is neither "true" nor "false", is ignored. A failing row is
    /// logged and never escapes. What the session is to do, where the command asks for that.
    std::optional<SessionRequest> handle(const std::string& command, const std::string& args);
    /// Calls one function of the movie with one string argument: the one road into the movie.
    void callMovie(const std::string& function, const std::string& argument);

    /// The invocation document for one call, built from its fixed pieces; nothing is escaped.
    static std::string invocationDocument(std::string_view function, std::string_view argument);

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
    using Handler = std::optional<SessionRequest> (GameCommandChannel::*)(const Arguments& args);
    struct Command
    {
        std::string_view name;
        Takes takes;
        /// Touches the data folder, so it waits for the folder to be known.
        bool stores;
        Handler handler;
    };
    static const Command Commands[];

    void trace(std::string_view kind, std::initializer_list<std::string_view> fields);

    std::optional<SessionRequest> getPlayerList(const Arguments& args);
    std::optional<SessionRequest> createPlayer(const Arguments& args);
    std::optional<SessionRequest> loadLevelData(const Arguments& args);
    std::optional<SessionRequest> saveLevelData(const Arguments& args);
    std::optional<SessionRequest> deletePlayer(const Arguments& args);
    std::optional<SessionRequest> quit(const Arguments& args);
    std::optional<SessionRequest> gameFullscreen(const Arguments& args);
    std::optional<SessionRequest> readHighScores(const Arguments& args);
    std::optional<SessionRequest> saveHighScores(const Arguments& args);
    std::optional<SessionRequest> showSurvey(const Arguments& args);
    std::optional<SessionRequest> readConfigData(const Arguments& args);
    std::optional<SessionRequest> writeConfigData(const Arguments& args);

    GameStorage& m_storage;
    Warn m_warn;
    PlayerControl* m_player = nullptr;
    bool m_folderKnown = false;
    std::function<std::int64_t()> m_traceClock;
    std::function<void(const std::string& line)> m_traceWrite;
};
