#include "gamepad/pad_layout.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace Pad {

namespace {

// The names a layout file uses for the controls: SDL's own for the buttons, and for the
// directions of the sticks the stick's name with the direction.
constexpr std::array<std::string_view, ControlCount> kControlNames = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "start",
    "guide",
    "leftshoulder",
    "rightshoulder",
    "leftstick",
    "rightstick",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "lefttrigger",
    "righttrigger",
    "leftstick-up",
    "leftstick-down",
    "leftstick-left",
    "leftstick-right",
    "rightstick-up",
    "rightstick-down",
    "rightstick-left",
    "rightstick-right",
};

constexpr std::pair<Key, std::string_view> kKeyNames[] = {
    {Key::Up, "Up"},         {Key::Down, "Down"},       {Key::Left, "Left"},
    {Key::Right, "Right"},   {Key::Space, "Space"},     {Key::Enter, "Enter"},
    {Key::Escape, "Escape"}, {Key::Tab, "Tab"},         {Key::Backspace, "Backspace"},
    {Key::Delete, "Delete"}, {Key::Insert, "Insert"},   {Key::Home, "Home"},
    {Key::End, "End"},       {Key::PageUp, "PageUp"},   {Key::PageDown, "PageDown"},
    {Key::Shift, "Shift"},   {Key::Control, "Control"}, {Key::Alt, "Alt"},
    {Key::F1, "F1"},         {Key::F2, "F2"},           {Key::F3, "F3"},
    {Key::F4, "F4"},         {Key::F5, "F5"},           {Key::F6, "F6"},
    {Key::F7, "F7"},         {Key::F8, "F8"},           {Key::F9, "F9"},
    {Key::F10, "F10"},       {Key::F11, "F11"},         {Key::F12, "F12"},
};

bool sameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

Action press(Key key)
{
    return {Action::Kind::Press, {key, 0}};
}

Layout makeDefault()
{
    Layout layout;
    for (const auto& [control, key] : {std::pair{Control::DpadUp, Key::Up},
                                       {Control::DpadDown, Key::Down},
                                       {Control::DpadLeft, Key::Left},
                                       {Control::DpadRight, Key::Right},
                                       {Control::LeftStickUp, Key::Up},
                                       {Control::LeftStickDown, Key::Down},
                                       {Control::LeftStickLeft, Key::Left},
                                       {Control::LeftStickRight, Key::Right},
                                       {Control::A, Key::Space},
                                       {Control::B, Key::Escape},
                                       {Control::X, Key::Enter},
                                       {Control::Y, Key::Tab},
                                       {Control::Start, Key::Enter},
                                       {Control::Back, Key::Escape}})
        layout[control] = press(key);
    layout[Control::RightTrigger] = {Action::Kind::Click, {}};
    layout[Control::RightShoulder] = {Action::Kind::Click, {}};
    layout[Control::LeftShoulder] = {Action::Kind::Keyboard, {}};
    layout.pointerStick = Stick::Right;
    return layout;
}

} // namespace

const Layout& defaultLayout()
{
    static const Layout layout = makeDefault();
    return layout;
}

std::string_view controlName(Control control)
{
    return kControlNames[static_cast<std::size_t>(control)];
}

std::optional<Control> controlNamed(std::string_view name)
{
    for (std::size_t i = 0; i < ControlCount; ++i)
        if (sameWord(kControlNames[i], name))
            return static_cast<Control>(i);
    return std::nullopt;
}

std::string keyName(const KeyPress& key)
{
    if (key.key == Key::Letter || key.key == Key::Digit)
        return std::string(1, key.character);
    for (const auto& [known, name] : kKeyNames)
        if (known == key.key)
            return std::string(name);
    return {};
}

std::optional<KeyPress> keyNamed(std::string_view name)
{
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name.front());
        if (std::isalpha(c) && c < 0x80)
            return KeyPress{Key::Letter, static_cast<char>(std::toupper(c))};
        if (std::isdigit(c))
            return KeyPress{Key::Digit, static_cast<char>(c)};
        return std::nullopt;
    }
    for (const auto& [key, known] : kKeyNames)
        if (sameWord(known, name))
            return KeyPress{key, 0};
    // The names players know from elsewhere.
    if (sameWord(name, "Return"))
        return KeyPress{Key::Enter, 0};
    if (sameWord(name, "Esc"))
        return KeyPress{Key::Escape, 0};
    if (sameWord(name, "Ctrl"))
        return KeyPress{Key::Control, 0};
    return std::nullopt;
}

ReadLayout readLayout(std::string_view text)
{
    ReadLayout out{defaultLayout(), {}};
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        const auto skip = [&](const std::string& why) {
            out.skipped.push_back("line " + std::to_string(number) + ": " + why);
        };
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            skip("not \"control = action\": " + std::string(line));
            continue;
        }
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (sameWord(name, "pointer")) {
            if (sameWord(value, "rightstick"))
                out.layout.pointerStick = Stick::Right;
            else if (sameWord(value, "leftstick"))
                out.layout.pointerStick = Stick::Left;
            else if (sameWord(value, "none"))
                out.layout.pointerStick = Stick::None;
            else
                skip("the pointer is moved by leftstick, rightstick or none, not '" +
                     std::string(value) + "'");
            continue;
        }
        const std::optional<Control> control = controlNamed(name);
        if (!control) {
            skip("no control '" + std::string(name) + "'");
            continue;
        }
        if (sameWord(value, "none")) {
            out.layout[*control] = {};
        } else if (sameWord(value, "click")) {
            out.layout[*control] = {Action::Kind::Click, {}};
        } else if (sameWord(value, "keyboard")) {
            out.layout[*control] = {Action::Kind::Keyboard, {}};
        } else if (const std::optional<KeyPress> key = keyNamed(value)) {
            out.layout[*control] = {Action::Kind::Press, *key};
        } else {
            skip("no key '" + std::string(value) + "' (for " + std::string(name) + ")");
        }
    }
    return out;
}

} // namespace Pad
