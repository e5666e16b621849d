#pragma once

#include <cstdint>

/// The life of the player's page, from the first load to its end, as one state: what the web
/// player control may do at each moment and what it does when something happens. No Qt: the
/// control feeds it events and carries out the action it answers.
class PlayerLife
{
public:
    enum class State
    {
        /// No movie asked for yet: there is no page.
        Idle,
        /// A load waits for the event loop, so that settings made together cost one load.
        LoadScheduled,
        /// The page is loading; it has not started talking to the host.
        Loading,
        /// The load ended in failure; it has a moment to be completed or replaced.
        LoadFailed,
        /// The page loaded and has not started talking to the host yet.
        PageLoaded,
        /// The page listens for calls: the movie plays.
        Ready,
        /// The movie stopped without being asked (its renderer died or the player broke) and
        /// has not been started again.
        Stopped,
        /// The game cannot go on; nothing brings the player back.
        Failed,
    };

    enum class Event
    {
        /// The movie, or a setting the page reads as it loads, was given.
        LoadAsked,
        /// The load scheduled earlier has its turn in the event loop.
        QueuedLoadDue,
        /// The host starts the movie again.
        RestartAsked,
        /// The engine finished loading the page.
        PageLoadSucceeded,
        /// The engine reports a load that ended in failure; the page's own refused navigation
        /// ends that way too.
        PageLoadFailed,
        /// The page listens for calls.
        PageReady,
        /// The page found the player broken while the movie ran.
        PageBroke,
        /// The process that ran the page ended.
        RendererDied,
        /// The page cannot play the game: the player's files or code, or the movie.
        PageReportedFailure,
        /// Late: the page of one load did not start talking to the host in time.
        StartWatchExpired,
        /// Late: a load that ended in failure was neither completed nor replaced in time.
        LoadGraceExpired,
    };

    enum class Action
    {
        None,
        /// Schedule a load for when control returns to the event loop.
        QueueLoad,
        /// Load the page anew with the settings of the moment, and watch it start.
        StartLoad,
        /// Tell the window the page loaded.
        AnnounceLoaded,
        /// Tell the window the load failed, and give it a moment to be completed or replaced.
        AwaitReplacement,
        /// Hand the page the calls that waited for it.
        HandOverHeld,
        /// Drop the calls that waited, and tell the host the movie stopped.
        ReportStop,
        /// Tell the host the game cannot go on; nothing more of the page reaches it.
        GiveUp,
    };

    /// What becomes of a call into the movie.
    enum class CallRoute
    {
        /// The page takes it now.
        Deliver,
        /// It waits for the page to listen.
        Hold,
        /// It belongs to a movie that is gone.
        Drop,
    };

    /// Tells one load from another; a late event names the load it was armed for.
    using LoadToken = std::uint64_t;

    struct Move
    {
        State next;
        Action action;
    };

    /// The move an event makes from a state. An event the state ignores keeps the state, with
    /// Action::None.
    static Move next(State state, Event event);

    State state() const { return m_state; }
    /// The load under way: a fresh token for each StartLoad.
    LoadToken load() const { return m_load; }

    /// Applies an event of the page or the host and answers what to do.
    Action handle(Event event);
    /// Applies an event armed for one load (the start watch, the grace after a failed load):
    /// once another load has begun it belongs to a page that is gone, and is ignored.
    Action handleLate(Event event, LoadToken armedFor);

    CallRoute routeCall() const;
    /// Whether a command the page sends reaches the host: not from a movie that stopped or a
    /// player that was given up.
    bool passesCommands() const;

private:
    State m_state = State::Idle;
    LoadToken m_load = 0;
};
