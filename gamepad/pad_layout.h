#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What each control of a pad does in the game: a key of the keyboard, the mouse's left button,
/// or nothing; and which stick moves the pointer. One table holds the default; a player changes
/// it with a small text file in the data folder (gamepad.txt), one "control = action" per line.
namespace Pad {

/// The controls of a pad as SDL's game controller API names them, with each stick's four
/// directions as controls of their own and the triggers as buttons.
enum class Control
{
    A,
    B,
    X,
    Y,
    Back,
    Start,
    Guide,
    LeftShoulder,
    RightShoulder,
    LeftStickClick,
    RightStickClick,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    LeftTrigger,
    RightTrigger,
    LeftStickUp,
    LeftStickDown,
    LeftStickLeft,
    LeftStickRight,
    RightStickUp,
    RightStickDown,
    RightStickLeft,
    RightStickRight,
    Count,
};
inline constexpr std::size_t ControlCount = static_cast<std::size_t>(Control::Count);

/// The keys a control may press, by the names the file uses.
enum class Key
{
    Up,
    Down,
    Left,
    Right,
    Space,
    Enter,
    Escape,
    Tab,
    Backspace,
    Delete,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    Shift,
    Control,
    Alt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Letter, // with a letter A..Z
    Digit,  // with a digit 0..9
};

struct KeyPress
{
    Key key = Key::Space;
    /// The letter or digit of Key::Letter and Key::Digit ('A'..'Z', '0'..'9').
    char character = 0;
    bool operator==(const KeyPress&) const = default;
};

struct Action
{
    enum class Kind
    {
        Nothing,
        Press,    // a key, held while the control is
        Click,    // the mouse's left button, held while the control is
        Keyboard, // opens the on-screen keyboard, and closes it while it is open
    };
    Kind kind = Kind::Nothing;
    KeyPress key;
    bool operator==(const Action&) const = default;
};

enum class Stick
{
    None,
    Left,
    Right,
};

struct Layout
{
    std::array<Action, ControlCount> actions{};
    /// The stick that moves the pointer; its four directions press nothing.
    Stick pointerStick = Stick::Right;

    const Action& operator[](Control control) const
    {
        return actions[static_cast<std::size_t>(control)];
    }
    Action& operator[](Control control) { return actions[static_cast<std::size_t>(control)]; }
    bool operator==(const Layout&) const = default;
};

/// The layout without a file: d-pad and left stick the arrows, A Space, B Escape, X Enter, Y Tab,
/// Start Enter, Back Escape, the right stick the pointer, the right trigger and the right
/// shoulder the left click, the left shoulder the on-screen keyboard.
const Layout& defaultLayout();

std::string_view controlName(Control control);
std::optional<Control> controlNamed(std::string_view name);
std::string keyName(const KeyPress& key);
std::optional<KeyPress> keyNamed(std::string_view name);

/// A layout file read: the default with the file's lines applied, and a reason for each line
/// that was skipped ("line 3: no control 'Z'").
struct ReadLayout
{
    Layout layout;
    std::vector<std::string> skipped;
};
ReadLayout readLayout(std::string_view text);

} // namespace Pad
