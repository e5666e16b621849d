#include "gamepad/pad_translator.h"

#include <algorithm>
#include <cmath>

namespace Pad {

namespace {

constexpr double kAxisRange = 32767.0;

int keyId(const KeyPress& key)
{
    return static_cast<int>(key.key) * 256 + static_cast<unsigned char>(key.character);
}

double share(int value)
{
    return std::clamp(value / kAxisRange, -1.0, 1.0);
}

} // namespace

Translator::Translator(Layout layout, Output& output) : m_layout(layout), m_output(output)
{}

void Translator::apply(const Action& action, bool down)
{
    switch (action.kind) {
    case Action::Kind::Nothing:
        return;
    case Action::Kind::Press: {
        int& holds = m_keyHolds[keyId(action.key)];
        // A key two controls hold (the d-pad's Up and the stick's) goes down with the first and
        // up with the last.
        if (down && ++holds == 1)
            m_output.key(action.key, true);
        else if (!down && holds > 0 && --holds == 0)
            m_output.key(action.key, false);
        return;
    }
    case Action::Kind::Click:
        if (down && ++m_clickHolds == 1)
            m_output.click(true);
        else if (!down && m_clickHolds > 0 && --m_clickHolds == 0)
            m_output.click(false);
        return;
    case Action::Kind::Keyboard:
        if (down)
            m_output.openKeyboard();
        return;
    }
}

void Translator::setHeld(PadState& state, Control control, bool down)
{
    const std::size_t index = static_cast<std::size_t>(control);
    if (state.held[index] == down)
        return;
    state.held[index] = down;
    apply(m_layout[control], down);
}

void Translator::startOrBack(PadState& state, Control control, bool down)
{
    bool& mine = control == Control::Start ? state.startPending : state.backPending;
    const bool other = control == Control::Start ? state.backPending : state.startPending;
    if (down) {
        if (mine)
            return;
        mine = true;
        if (other && !state.chorded) {
            state.chorded = true;
            m_output.switchPresentation();
        }
        return;
    }
    if (!mine)
        return;
    mine = false;
    // Alone, the button gives its key on the way up (a tap); after the two together, nothing.
    if (!state.chorded) {
        apply(m_layout[control], true);
        apply(m_layout[control], false);
    }
    if (!state.startPending && !state.backPending)
        state.chorded = false;
}

void Translator::button(int pad, Control control, bool down)
{
    PadState& state = m_pads[pad];
    if (!m_inFront)
        return;
    if (control == Control::Start || control == Control::Back) {
        startOrBack(state, control, down);
        return;
    }
    setHeld(state, control, down);
}

void Translator::direction(PadState& state, Control control, double value, bool positive,
                           double press, double release)
{
    const double along = positive ? value : -value;
    const bool held = state.held[static_cast<std::size_t>(control)];
    if (!held && along > press)
        setHeld(state, control, true);
    else if (held && along < release)
        setHeld(state, control, false);
}

void Translator::axis(int pad, Axis axis, int value)
{
    PadState& state = m_pads[pad];
    state.axes[static_cast<std::size_t>(axis)] = value;
    if (!m_inFront)
        return;
    const double v = share(value);
    const auto stickKeys = [&](Stick stick, Control negative, Control positive) {
        if (m_layout.pointerStick == stick)
            return; // this stick moves the pointer (advance)
        direction(state, negative, v, false, StickPress, StickRelease);
        direction(state, positive, v, true, StickPress, StickRelease);
    };
    switch (axis) {
    case Axis::LeftX:
        stickKeys(Stick::Left, Control::LeftStickLeft, Control::LeftStickRight);
        break;
    case Axis::LeftY:
        stickKeys(Stick::Left, Control::LeftStickUp, Control::LeftStickDown);
        break;
    case Axis::RightX:
        stickKeys(Stick::Right, Control::RightStickLeft, Control::RightStickRight);
        break;
    case Axis::RightY:
        stickKeys(Stick::Right, Control::RightStickUp, Control::RightStickDown);
        break;
    case Axis::LeftTrigger:
        direction(state, Control::LeftTrigger, v, true, TriggerPress, TriggerRelease);
        break;
    case Axis::RightTrigger:
        direction(state, Control::RightTrigger, v, true, TriggerPress, TriggerRelease);
        break;
    case Axis::Count:
        break;
    }
}

void Translator::advance(double seconds)
{
    if (!m_inFront || m_layout.pointerStick == Stick::None || seconds <= 0)
        return;
    const Axis xAxis = m_layout.pointerStick == Stick::Left ? Axis::LeftX : Axis::RightX;
    const Axis yAxis = m_layout.pointerStick == Stick::Left ? Axis::LeftY : Axis::RightY;
    double dx = 0, dy = 0;
    for (const auto& [pad, state] : m_pads) {
        const double x = share(state.axes[static_cast<std::size_t>(xAxis)]);
        const double y = share(state.axes[static_cast<std::size_t>(yAxis)]);
        const double travel = std::min(1.0, std::hypot(x, y));
        if (travel <= PointerDeadZone)
            continue;
        const double beyond = (travel - PointerDeadZone) / (1.0 - PointerDeadZone);
        const double speed = MaxPointerSpeed * beyond * beyond;
        dx += x / travel * speed * seconds;
        dy += y / travel * speed * seconds;
    }
    if (dx != 0 || dy != 0) {
        m_output.movePointer(dx, dy);
    }
}

void Translator::releaseAll()
{
    for (auto& [pad, state] : m_pads) {
        for (std::size_t i = 0; i < ControlCount; ++i) {
            if (state.held[i]) {
                state.held[i] = false;
                apply(m_layout[static_cast<Control>(i)], false);
            }
        }
        state.startPending = state.backPending = state.chorded = false;
    }
}

void Translator::padRemoved(int pad)
{
    const auto found = m_pads.find(pad);
    if (found == m_pads.end())
        return;
    PadState& state = found->second;
    for (std::size_t i = 0; i < ControlCount; ++i)
        if (state.held[i])
            apply(m_layout[static_cast<Control>(i)], false);
    m_pads.erase(found);
}

void Translator::setInFront(bool inFront)
{
    if (inFront == m_inFront)
        return;
    m_inFront = inFront;
    if (!inFront)
        releaseAll();
}

} // namespace Pad
