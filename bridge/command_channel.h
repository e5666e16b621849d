#pragma once

#include "bridge/game_storage.h"
#include "bridge/player_control.h"
#include "bridge/player_movie_calls.h"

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

/// The channel between the game movie and the host: commands in, calls of the movie's functions
/// out. Each command is one row of a table: its name, its handler and the movie's function that
/// hears the handler's answer, if any. The table takes each command's argument apart once,
/// before its row runs; the storage commands are carried out here, the others handed back to
/// the caller as a request. Everything runs on the thread of the main window.
class GameCommandChannel
{
public:
    /// Takes one warning line: a failing command, a command that came early.
    using Warn = std::function<void(const std::string& line)>;

    GameCommandChannel(GameStorage& storage, Warn warn);
    GameCommandChannel(const GameCommandChannel&) = delete;
    GameCommandChannel& operator=(const GameCommandChannel&) = delete;

    /// The player that plays the movie; calls before it is there are heard by nobody.
    void connectPlayer(PlayerControl& player) { m_movie.connectPlayer(player); }
    /// The calls into the movie, answers and notices alike.
    MovieCalls& movie() { return m_movie; }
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
    /// What a row's handler gives back: the text its answer carries to the movie, or what the
    /// session is to do.
    struct Outcome
    {
        std::string answer;
        std::optional<SessionRequest> request;
    };

private:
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
        Outcome (*handler)(GameStorage& storage, const Arguments& args);
        /// The movie's function that hears the outcome's answer; none for a command that is
        /// not answered.
        void (MovieCalls::*answer)(const std::string& text);
    };
    static const Command Commands[];

    void trace(std::string_view kind, std::initializer_list<std::string_view> fields);

    GameStorage& m_storage;
    Warn m_warn;
    PlayerMovieCalls m_movie;
    bool m_folderKnown = false;
    std::function<std::int64_t()> m_traceClock;
    std::function<void(const std::string& line)> m_traceWrite;
};
