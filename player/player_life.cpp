#include "player/player_life.h"

namespace {

using State = PlayerLife::State;
using Event = PlayerLife::Event;
using Action = PlayerLife::Action;
using Move = PlayerLife::Move;

/// A page of some load is there and the game goes on.
bool alive(State state)
{
    return state == State::Loading || state == State::LoadFailed || state == State::PageLoaded ||
           state == State::Ready;
}

/// The page has not started talking to the host yet: the start watch runs.
bool starting(State state)
{
    return state == State::Loading || state == State::LoadFailed || state == State::PageLoaded;
}

} // namespace

PlayerLife::Move PlayerLife::next(State state, Event event)
{
    const Move ignore{state, Action::None};
    switch (event) {
    case Event::LoadAsked:
        // A stopped movie loads with the settings of the moment when it is started again.
        if (state == State::Idle || alive(state))
            return {State::LoadScheduled, Action::QueueLoad};
        return ignore;
    case Event::QueuedLoadDue:
        // A restart that came first has loaded already.
        if (state == State::LoadScheduled)
            return {State::Loading, Action::StartLoad};
        return ignore;
    case Event::RestartAsked:
        if (state == State::LoadScheduled || alive(state) || state == State::Stopped)
            return {State::Loading, Action::StartLoad};
        return ignore;
    case Event::PageLoadSucceeded:
        // A page that loaded after its load was reported failed was completed after all.
        if (state == State::Loading || state == State::LoadFailed)
            return {State::PageLoaded, Action::AnnounceLoaded};
        return {state, Action::AnnounceLoaded};
    case Event::PageLoadFailed:
        // Once the page loaded or talks, a failed load is a navigation of its own that was
        // refused, while the page stays and plays on.
        if (state == State::Loading || state == State::LoadFailed)
            return {State::LoadFailed, Action::AwaitReplacement};
        return ignore;
    case Event::PageReady:
        if (starting(state))
            return {State::Ready, Action::HandOverHeld};
        return ignore;
    case Event::PageBroke:
    case Event::RendererDied:
        // One report per stop: a page that broke may lose its renderer too before it starts
        // again.
        if (state == State::Stopped || state == State::Failed)
            return ignore;
        return {State::Stopped, Action::ReportStop};
    case Event::PageReportedFailure:
        if (state == State::Failed)
            return ignore;
        return {State::Failed, Action::GiveUp};
    case Event::StartWatchExpired:
        if (starting(state))
            return {State::Failed, Action::GiveUp};
        return ignore;
    case Event::LoadGraceExpired:
        // A renderer that dies while loading ends the load too: that is a stop, which the host
        // answers, not a page that cannot load.
        if (state == State::LoadFailed)
            return {State::Failed, Action::GiveUp};
        return ignore;
    }
    return ignore;
}

PlayerLife::Action PlayerLife::handle(Event event)
{
    const Move move = next(m_state, event);
    m_state = move.next;
    if (move.action == Action::StartLoad)
        ++m_load;
    return move.action;
}

PlayerLife::Action PlayerLife::handleLate(Event event, LoadToken armedFor)
{
    if (armedFor != m_load)
        return Action::None;
    return handle(event);
}

PlayerLife::CallRoute PlayerLife::routeCall() const
{
    switch (m_state) {
    case State::Ready:
        return CallRoute::Deliver;
    case State::Stopped:
    case State::Failed:
        return CallRoute::Drop;
    default:
        // Held calls go to the next page that listens: the one loading, or the one scheduled.
        return CallRoute::Hold;
    }
}

bool PlayerLife::passesCommands() const
{
    return m_state != State::Stopped && m_state != State::Failed;
}
