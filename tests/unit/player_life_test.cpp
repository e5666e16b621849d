#include "player/player_life.h"

#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

using State = PlayerLife::State;
using Event = PlayerLife::Event;
using Action = PlayerLife::Action;
using CallRoute = PlayerLife::CallRoute;

// Names for gtest's messages; the enumerations are in the same order as the header's.
static const char* const kStateNames[] = {"Idle",       "LoadScheduled", "Loading", "LoadFailed",
                                          "PageLoaded", "Ready",         "Stopped", "Failed"};
static const char* const kEventNames[] = {
    "LoadAsked",           "QueuedLoadDue",     "RestartAsked",    "PageLoadSucceeded",
    "PageLoadFailed",      "PageReady",         "PageBroke",       "RendererDied",
    "PageReportedFailure", "StartWatchExpired", "LoadGraceExpired"};
static const char* const kActionNames[] = {
    "None",         "QueueLoad",  "StartLoad", "AnnounceLoaded", "AwaitReplacement",
    "HandOverHeld", "ReportStop", "GiveUp"};

void PrintTo(State state, std::ostream* out)
{
    *out << kStateNames[static_cast<int>(state)];
}
void PrintTo(Event event, std::ostream* out)
{
    *out << kEventNames[static_cast<int>(event)];
}
void PrintTo(Action action, std::ostream* out)
{
    *out << kActionNames[static_cast<int>(action)];
}

namespace {

const std::vector<State> kStates = {State::Idle,       State::LoadScheduled, State::Loading,
                                    State::LoadFailed, State::PageLoaded,    State::Ready,
                                    State::Stopped,    State::Failed};
const std::vector<Event> kEvents = {
    Event::LoadAsked,         Event::QueuedLoadDue,   Event::RestartAsked,
    Event::PageLoadSucceeded, Event::PageLoadFailed,  Event::PageReady,
    Event::PageBroke,         Event::RendererDied,    Event::PageReportedFailure,
    Event::StartWatchExpired, Event::LoadGraceExpired};

struct MoveRow
{
    State from;
    Event event;
    State to;
    Action action;
};

// Every move the player's life makes. A state and event not named here must be ignored.
const std::vector<MoveRow> kMoves = {
    // The first load waits for the settings given with it.
    {State::Idle, Event::LoadAsked, State::LoadScheduled, Action::QueueLoad},
    {State::LoadScheduled, Event::QueuedLoadDue, State::Loading, Action::StartLoad},
    // A setting the page reads as it loads loads a live page again.
    {State::Loading, Event::LoadAsked, State::LoadScheduled, Action::QueueLoad},
    {State::LoadFailed, Event::LoadAsked, State::LoadScheduled, Action::QueueLoad},
    {State::PageLoaded, Event::LoadAsked, State::LoadScheduled, Action::QueueLoad},
    {State::Ready, Event::LoadAsked, State::LoadScheduled, Action::QueueLoad},
    // Starting again loads at once, from anything but a player given up.
    {State::LoadScheduled, Event::RestartAsked, State::Loading, Action::StartLoad},
    {State::Loading, Event::RestartAsked, State::Loading, Action::StartLoad},
    {State::LoadFailed, Event::RestartAsked, State::Loading, Action::StartLoad},
    {State::PageLoaded, Event::RestartAsked, State::Loading, Action::StartLoad},
    {State::Ready, Event::RestartAsked, State::Loading, Action::StartLoad},
    {State::Stopped, Event::RestartAsked, State::Loading, Action::StartLoad},
    // The window hears of every page that loaded.
    {State::Idle, Event::PageLoadSucceeded, State::Idle, Action::AnnounceLoaded},
    {State::LoadScheduled, Event::PageLoadSucceeded, State::LoadScheduled, Action::AnnounceLoaded},
    {State::Loading, Event::PageLoadSucceeded, State::PageLoaded, Action::AnnounceLoaded},
    {State::LoadFailed, Event::PageLoadSucceeded, State::PageLoaded, Action::AnnounceLoaded},
    {State::PageLoaded, Event::PageLoadSucceeded, State::PageLoaded, Action::AnnounceLoaded},
    {State::Ready, Event::PageLoadSucceeded, State::Ready, Action::AnnounceLoaded},
    {State::Stopped, Event::PageLoadSucceeded, State::Stopped, Action::AnnounceLoaded},
    {State::Failed, Event::PageLoadSucceeded, State::Failed, Action::AnnounceLoaded},
    // A load of the player's page that fails gets its moment, again if it fails again.
    {State::Loading, Event::PageLoadFailed, State::LoadFailed, Action::AwaitReplacement},
    {State::LoadFailed, Event::PageLoadFailed, State::LoadFailed, Action::AwaitReplacement},
    // The page talks: held calls go to it.
    {State::Loading, Event::PageReady, State::Ready, Action::HandOverHeld},
    {State::LoadFailed, Event::PageReady, State::Ready, Action::HandOverHeld},
    {State::PageLoaded, Event::PageReady, State::Ready, Action::HandOverHeld},
    // A stop, from wherever the game goes on.
    {State::Idle, Event::PageBroke, State::Stopped, Action::ReportStop},
    {State::LoadScheduled, Event::PageBroke, State::Stopped, Action::ReportStop},
    {State::Loading, Event::PageBroke, State::Stopped, Action::ReportStop},
    {State::LoadFailed, Event::PageBroke, State::Stopped, Action::ReportStop},
    {State::PageLoaded, Event::PageBroke, State::Stopped, Action::ReportStop},
    {State::Ready, Event::PageBroke, State::Stopped, Action::ReportStop},
    {State::Idle, Event::RendererDied, State::Stopped, Action::ReportStop},
    {State::LoadScheduled, Event::RendererDied, State::Stopped, Action::ReportStop},
    {State::Loading, Event::RendererDied, State::Stopped, Action::ReportStop},
    {State::LoadFailed, Event::RendererDied, State::Stopped, Action::ReportStop},
    {State::PageLoaded, Event::RendererDied, State::Stopped, Action::ReportStop},
    {State::Ready, Event::RendererDied, State::Stopped, Action::ReportStop},
    // The page's word that the game cannot go on holds even after a stop.
    {State::Idle, Event::PageReportedFailure, State::Failed, Action::GiveUp},
    {State::LoadScheduled, Event::PageReportedFailure, State::Failed, Action::GiveUp},
    {State::Loading, Event::PageReportedFailure, State::Failed, Action::GiveUp},
    {State::LoadFailed, Event::PageReportedFailure, State::Failed, Action::GiveUp},
    {State::PageLoaded, Event::PageReportedFailure, State::Failed, Action::GiveUp},
    {State::Ready, Event::PageReportedFailure, State::Failed, Action::GiveUp},
    {State::Stopped, Event::PageReportedFailure, State::Failed, Action::GiveUp},
    // A page that never talks.
    {State::Loading, Event::StartWatchExpired, State::Failed, Action::GiveUp},
    {State::LoadFailed, Event::StartWatchExpired, State::Failed, Action::GiveUp},
    {State::PageLoaded, Event::StartWatchExpired, State::Failed, Action::GiveUp},
    // A failed load nothing completed or replaced.
    {State::LoadFailed, Event::LoadGraceExpired, State::Failed, Action::GiveUp},
};

// What each state must ignore, and why.
const std::vector<std::pair<State, std::vector<Event>>> kIgnored = {
    // No page, nothing scheduled: only the movie being asked for, or a stray word, moves it.
    {State::Idle,
     {Event::QueuedLoadDue, Event::RestartAsked, Event::PageLoadFailed, Event::PageReady,
      Event::StartWatchExpired, Event::LoadGraceExpired}},
    // One load for settings made together; the page being replaced has no say.
    {State::LoadScheduled,
     {Event::LoadAsked, Event::PageLoadFailed, Event::PageReady, Event::StartWatchExpired,
      Event::LoadGraceExpired}},
    // A load under way is not scheduled twice.
    {State::Loading, {Event::QueuedLoadDue, Event::LoadGraceExpired}},
    {State::LoadFailed, {Event::QueuedLoadDue}},
    // A failed load after the page loaded is the page's own refused navigation.
    {State::PageLoaded, {Event::QueuedLoadDue, Event::PageLoadFailed, Event::LoadGraceExpired}},
    {State::Ready,
     {Event::QueuedLoadDue, Event::PageLoadFailed, Event::PageReady, Event::StartWatchExpired,
      Event::LoadGraceExpired}},
    // One report per stop; the restart loads with the settings of its moment.
    {State::Stopped,
     {Event::LoadAsked, Event::QueuedLoadDue, Event::PageLoadFailed, Event::PageReady,
      Event::PageBroke, Event::RendererDied, Event::StartWatchExpired, Event::LoadGraceExpired}},
    // Given up for good: one report, no load, no stop.
    {State::Failed,
     {Event::LoadAsked, Event::QueuedLoadDue, Event::RestartAsked, Event::PageLoadFailed,
      Event::PageReady, Event::PageBroke, Event::RendererDied, Event::PageReportedFailure,
      Event::StartWatchExpired, Event::LoadGraceExpired}},
};

} // namespace

TEST(PlayerLifeTable, EveryMove)
{
    for (const MoveRow& row : kMoves) {
        SCOPED_TRACE(::testing::PrintToString(row.from) + " + " +
                     ::testing::PrintToString(row.event));
        const PlayerLife::Move move = PlayerLife::next(row.from, row.event);
        EXPECT_EQ(move.next, row.to);
        EXPECT_EQ(move.action, row.action);
    }
}

TEST(PlayerLifeTable, IgnoredEventsKeepTheStateAndDoNothing)
{
    for (const auto& [state, events] : kIgnored) {
        for (const Event event : events) {
            SCOPED_TRACE(::testing::PrintToString(state) + " + " + ::testing::PrintToString(event));
            const PlayerLife::Move move = PlayerLife::next(state, event);
            EXPECT_EQ(move.next, state);
            EXPECT_EQ(move.action, Action::None);
        }
    }
}

// A new state or event must be given its moves: each pair is a move or ignored, exactly once.
TEST(PlayerLifeTable, NamesEveryStateAndEventOnce)
{
    std::multiset<std::pair<State, Event>> named;
    for (const MoveRow& row : kMoves)
        named.emplace(row.from, row.event);
    for (const auto& [state, events] : kIgnored)
        for (const Event event : events)
            named.emplace(state, event);
    for (const State state : kStates)
        for (const Event event : kEvents) {
            SCOPED_TRACE(::testing::PrintToString(state) + " + " + ::testing::PrintToString(event));
            EXPECT_EQ(named.count({state, event}), 1u);
        }
    EXPECT_EQ(named.size(), kStates.size() * kEvents.size());
}

// Drives a life into a state along the way the control takes there.
PlayerLife lifeIn(State state)
{
    PlayerLife life;
    const auto feed = [&life](std::initializer_list<Event> events) {
        for (const Event event : events)
            life.handle(event);
    };
    switch (state) {
    case State::Idle:
        break;
    case State::LoadScheduled:
        feed({Event::LoadAsked});
        break;
    case State::Loading:
        feed({Event::LoadAsked, Event::QueuedLoadDue});
        break;
    case State::LoadFailed:
        feed({Event::LoadAsked, Event::QueuedLoadDue, Event::PageLoadFailed});
        break;
    case State::PageLoaded:
        feed({Event::LoadAsked, Event::QueuedLoadDue, Event::PageLoadSucceeded});
        break;
    case State::Ready:
        feed({Event::LoadAsked, Event::QueuedLoadDue, Event::PageReady});
        break;
    case State::Stopped:
        feed({Event::LoadAsked, Event::QueuedLoadDue, Event::PageReady, Event::RendererDied});
        break;
    case State::Failed:
        feed({Event::LoadAsked, Event::QueuedLoadDue, Event::PageReportedFailure});
        break;
    }
    return life;
}

TEST(PlayerLife, CallsGoToAListeningPageWaitForTheNextAndDieWithTheMovie)
{
    const std::vector<std::pair<State, CallRoute>> cases = {
        {State::Idle, CallRoute::Hold},       {State::LoadScheduled, CallRoute::Hold},
        {State::Loading, CallRoute::Hold},    {State::LoadFailed, CallRoute::Hold},
        {State::PageLoaded, CallRoute::Hold}, {State::Ready, CallRoute::Deliver},
        {State::Stopped, CallRoute::Drop},    {State::Failed, CallRoute::Drop}};
    for (const auto& [state, route] : cases) {
        SCOPED_TRACE(::testing::PrintToString(state));
        const PlayerLife life = lifeIn(state);
        ASSERT_EQ(life.state(), state);
        EXPECT_EQ(life.routeCall(), route);
        // Commands pass wherever a movie may still be heard.
        EXPECT_EQ(life.passesCommands(), state != State::Stopped && state != State::Failed);
    }
}

TEST(PlayerLife, EachLoadGetsAFreshToken)
{
    PlayerLife life;
    EXPECT_EQ(life.handle(Event::LoadAsked), Action::QueueLoad);
    EXPECT_EQ(life.handle(Event::LoadAsked), Action::None);
    const PlayerLife::LoadToken before = life.load();
    EXPECT_EQ(life.handle(Event::QueuedLoadDue), Action::StartLoad);
    const PlayerLife::LoadToken first = life.load();
    EXPECT_NE(first, before);
    // Nothing but a load changes it.
    life.handle(Event::PageLoadSucceeded);
    life.handle(Event::PageReady);
    life.handle(Event::RendererDied);
    EXPECT_EQ(life.load(), first);
    EXPECT_EQ(life.handle(Event::RestartAsked), Action::StartLoad);
    EXPECT_NE(life.load(), first);
}

// A late signal of an old load must not act on a new one: a failed load's grace, or the start
// watch, armed before a restart.
TEST(PlayerLife, LateEventsOfAnEarlierLoadAreIgnored)
{
    for (const Event late : {Event::LoadGraceExpired, Event::StartWatchExpired}) {
        SCOPED_TRACE(::testing::PrintToString(late));
        PlayerLife life = lifeIn(State::LoadFailed);
        const PlayerLife::LoadToken old = life.load();
        // The renderer died while loading: that is a stop, and the movie is started again.
        EXPECT_EQ(life.handle(Event::RendererDied), Action::ReportStop);
        EXPECT_EQ(life.handle(Event::RestartAsked), Action::StartLoad);
        EXPECT_EQ(life.handle(Event::PageLoadFailed), Action::AwaitReplacement);
        ASSERT_EQ(life.state(), State::LoadFailed);

        EXPECT_EQ(life.handleLate(late, old), Action::None);
        EXPECT_EQ(life.state(), State::LoadFailed);
        EXPECT_EQ(life.handleLate(late, life.load()), Action::GiveUp);
        EXPECT_EQ(life.state(), State::Failed);
    }
}

TEST(PlayerLife, ALateEventOfTheCurrentLoadActsAsItsMove)
{
    for (const MoveRow& row : kMoves) {
        if (row.event != Event::LoadGraceExpired && row.event != Event::StartWatchExpired)
            continue;
        SCOPED_TRACE(::testing::PrintToString(row.from) + " + " +
                     ::testing::PrintToString(row.event));
        PlayerLife life = lifeIn(row.from);
        EXPECT_EQ(life.handleLate(row.event, life.load()), row.action);
        EXPECT_EQ(life.state(), row.to);
    }
}

TEST(PlayerLife, AGameThatBreaksAndComesBack)
{
    PlayerLife life;
    const std::vector<std::pair<Event, Action>> steps = {
        {Event::LoadAsked, Action::QueueLoad},
        // The full-screen setting given with the movie costs no second load.
        {Event::LoadAsked, Action::None},
        {Event::QueuedLoadDue, Action::StartLoad},
        {Event::PageReady, Action::HandOverHeld},
        {Event::PageLoadSucceeded, Action::AnnounceLoaded},
        // The movie tried to leave the page: refused, and the game plays on.
        {Event::PageLoadFailed, Action::None},
        {Event::PageBroke, Action::ReportStop},
        // Its renderer goes down with it: still the one stop.
        {Event::RendererDied, Action::None},
        {Event::RestartAsked, Action::StartLoad},
        {Event::PageLoadSucceeded, Action::AnnounceLoaded},
        {Event::PageReady, Action::HandOverHeld},
    };
    for (const auto& [event, action] : steps) {
        SCOPED_TRACE(::testing::PrintToString(event));
        EXPECT_EQ(life.handle(event), action);
    }
    EXPECT_EQ(life.state(), State::Ready);
}
