#pragma once

#include "gamepad/pad_layout.h"

#include <array>
#include <bitset>
#include <map>

/// Pads turned into what the movie already understands: keys held and let go, the pointer moved
/// and the left button clicked, through the same doors as the keyboard's and the mouse's.
namespace Pad {

/// Where the translated input goes (the game's window; a recording fake in the tests).
class Output
{
public:
    virtual ~Output() = default;
    virtual void key(const KeyPress& key, bool down) = 0;
    virtual void click(bool down) = 0;
    /// Moves the pointer by this many pixels.
    virtual void movePointer(double dx, double dy) = 0;
    /// Start and Back together: between fullscreen and windowed play.
    virtual void switchPresentation() = 0;
    /// The control given the on-screen keyboard was pressed.
    virtual void openKeyboard() {}
};

enum class Axis
{
    LeftX,
    LeftY,
    RightX,
    RightY,
    LeftTrigger,
    RightTrigger,
    Count,
};

class Translator
{
public:
    /// A stick's direction is pushed beyond this share of its travel, and let go below the
    /// second; a trigger likewise. The gap keeps a stick held at the edge from chattering.
    static constexpr double StickPress = 0.45, StickRelease = 0.35;
    static constexpr double TriggerPress = 0.5, TriggerRelease = 0.35;
    /// The pointer stick: no movement within the dead zone, then faster the further it is
    /// pushed (the square of the travel beyond the dead zone), up to MaxPointerSpeed pixels a
    /// second.
    static constexpr double PointerDeadZone = 0.15, MaxPointerSpeed = 1400.0;

    Translator(Layout layout, Output& output);

    /// A pad pulled out lets go of everything it held.
    void padRemoved(int pad);
    /// A button (not a stick's direction and not a trigger: those come as axes).
    void button(int pad, Control control, bool down);
    /// An axis, -32768..32767 (triggers 0..32767).
    void axis(int pad, Axis axis, int value);
    /// Time passes: the pointer stick moves the pointer.
    void advance(double seconds);
    /// Out of the front every held key and the button are let go, and the pads do nothing
    /// until the game is back.
    void setInFront(bool inFront);

private:
    struct PadState
    {
        std::bitset<ControlCount> held;
        std::array<int, static_cast<std::size_t>(Axis::Count)> axes{};
        /// Start or Back pressed, its key given on release unless the other joined it.
        bool startPending = false, backPending = false, chorded = false;
    };

    void setHeld(PadState& state, Control control, bool down);
    void direction(PadState& state, Control control, double value, bool positive, double press,
                   double release);
    void startOrBack(PadState& state, Control control, bool down);
    void apply(const Action& action, bool down);
    void releaseAll();

    Layout m_layout;
    Output& m_output;
    bool m_inFront = true;
    std::map<int, PadState> m_pads;
    std::map<int, int> m_keyHolds; // a key -> how many controls hold it
    int m_clickHolds = 0;
};

} // namespace Pad
