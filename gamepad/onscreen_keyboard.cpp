#include "gamepad/onscreen_keyboard.h"

#include <algorithm>
#include <cmath>

namespace Pad {

namespace {

using Key = OnscreenKeyboard::Key;
using Row = OnscreenKeyboard::Row;

Key character(char32_t lower, char32_t upper)
{
    return {Key::Kind::Character, lower, upper, 4};
}

Key special(Key::Kind kind, int width)
{
    return {kind, 0, 0, width};
}

/// A row of characters from two strings of the same length, lower and upper case.
Row characters(std::u32string_view lower, std::u32string_view upper)
{
    Row row;
    for (std::size_t i = 0; i < lower.size(); ++i)
        row.push_back(character(lower[i], upper[i]));
    return row;
}

Row with(Row row, std::initializer_list<Key> tail)
{
    row.insert(row.end(), tail);
    return row;
}

Row after(std::initializer_list<Key> head, const Row& rest)
{
    Row row(head);
    row.insert(row.end(), rest.begin(), rest.end());
    return row;
}

// Both pages keep their special keys in the same places, so that the cursor finds them where it
// left them when the page changes.
std::vector<Row> lettersPage()
{
    return {
        with(characters(U"1234567890", U"1234567890"), {special(Key::Kind::Backspace, 4)}),
        characters(U"qwertyuiop-", U"QWERTYUIOP_"),
        with(characters(U"asdfghjkl", U"ASDFGHJKL"), {special(Key::Kind::Enter, 8)}),
        after({special(Key::Kind::Shift, 8)}, characters(U"zxcvbnm.'", U"ZXCVBNM.'")),
        {special(Key::Kind::Page, 8), special(Key::Kind::Space, 28), special(Key::Kind::Close, 8)},
    };
}

// The letters players' names need beyond the English alphabet; ß has no capital of its own on
// a keyboard and stays as it is.
std::vector<Row> accentsPage()
{
    return {
        with(characters(U"àáâäãåæçèé", U"ÀÁÂÄÃÅÆÇÈÉ"), {special(Key::Kind::Backspace, 4)}),
        characters(U"êëìíîïñòóôö", U"ÊËÌÍÎÏÑÒÓÔÖ"),
        with(characters(U"õøœùúûüýß", U"ÕØŒÙÚÛÜÝß"), {special(Key::Kind::Enter, 8)}),
        after({special(Key::Kind::Shift, 8)}, characters(U"łąćęńśźżš", U"ŁĄĆĘŃŚŹŻŠ")),
        {special(Key::Kind::Page, 8), special(Key::Kind::Space, 28), special(Key::Kind::Close, 8)},
    };
}

std::string utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

/// The left edge of a key in its row, in quarters.
int leftOf(const Row& row, int column)
{
    int x = 0;
    for (int i = 0; i < column; ++i)
        x += row[static_cast<std::size_t>(i)].width;
    return x;
}

constexpr double kAxisRange = 32767.0;

} // namespace

const std::vector<Row>& OnscreenKeyboard::rows(Page page)
{
    static const std::vector<Row> letters = lettersPage();
    static const std::vector<Row> accents = accentsPage();
    return page == Page::Letters ? letters : accents;
}

std::string OnscreenKeyboard::caption(const Key& key, bool shifted, Page page)
{
    switch (key.kind) {
    case Key::Kind::Character:
        return utf8(shifted ? key.upper : key.lower);
    case Key::Kind::Space:
        return "Space";
    case Key::Kind::Backspace:
        return "\u232b"; // erase to the left
    case Key::Kind::Enter:
        return "Enter";
    case Key::Kind::Shift:
        return "\u21e7 Shift";
    case Key::Kind::Page:
        return page == Page::Letters ? "\u00e0\u00e9\u00df" : "abc";
    case Key::Kind::Close:
        return "Close";
    }
    return {};
}

OnscreenKeyboard::OnscreenKeyboard(const Layout& layout, BoardOutput& output)
    : m_layout(layout), m_output(output)
{}

void OnscreenKeyboard::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    if (open) {
        // Each opening starts on the letters, unshifted, at the first letter.
        m_page = Page::Letters;
        m_shifted = false;
        m_row = 1;
        m_column = 0;
    } else {
        releaseHeld();
    }
    m_output.changed();
}

void OnscreenKeyboard::open()
{
    if (m_inFront)
        setOpen(true);
}

void OnscreenKeyboard::close()
{
    setOpen(false);
}

void OnscreenKeyboard::setTextWanted(bool wanted)
{
    if (wanted == m_textWanted)
        return;
    m_textWanted = wanted;
    // A field that takes the keyboard after the pad moved or clicked there asks for it; one that
    // the real keyboard or mouse reached does not.
    if (wanted && m_last == Last::Pad)
        open();
    else if (!wanted)
        close();
}

void OnscreenKeyboard::padUsed()
{
    m_last = Last::Pad;
}

void OnscreenKeyboard::padAsked()
{
    m_last = Last::Pad;
    open();
}

void OnscreenKeyboard::realKeyUsed()
{
    m_last = Last::Real;
    close();
}

void OnscreenKeyboard::realPointerUsed()
{
    m_last = Last::Real;
}

void OnscreenKeyboard::setInFront(bool inFront)
{
    m_inFront = inFront;
    if (!inFront)
        close();
}

void OnscreenKeyboard::type(const Stroke& stroke)
{
    m_output.type(stroke);
}

void OnscreenKeyboard::typeCharacter(const Key& key)
{
    const char32_t c = m_shifted ? key.upper : key.lower;
    if (c >= U'a' && c <= U'z')
        type({Stroke::Kind::Key, {Pad::Key::Letter, static_cast<char>(c - U'a' + 'A')}, false, 0});
    else if (c >= U'A' && c <= U'Z')
        type({Stroke::Kind::Key, {Pad::Key::Letter, static_cast<char>(c)}, true, 0});
    else if (c >= U'0' && c <= U'9')
        type({Stroke::Kind::Key, {Pad::Key::Digit, static_cast<char>(c)}, false, 0});
    else
        type({Stroke::Kind::Text, {}, false, c});
    // A shift is for one character, as on a phone's keyboard.
    if (m_shifted) {
        m_shifted = false;
        m_output.changed();
    }
}

void OnscreenKeyboard::deleteOne()
{
    type({Stroke::Kind::Key, {Pad::Key::Backspace, 0}, false, 0});
}

void OnscreenKeyboard::press()
{
    if (!m_open)
        return;
    const Key key = current();
    switch (key.kind) {
    case Key::Kind::Character:
        typeCharacter(key);
        return;
    case Key::Kind::Space:
        type({Stroke::Kind::Key, {Pad::Key::Space, 0}, false, 0});
        return;
    case Key::Kind::Backspace:
        deleteOne();
        return;
    case Key::Kind::Enter:
        // Enter confirms: the field hears it and the keyboard has done its job.
        type({Stroke::Kind::Key, {Pad::Key::Enter, 0}, false, 0});
        close();
        return;
    case Key::Kind::Shift:
        m_shifted = !m_shifted;
        m_output.changed();
        return;
    case Key::Kind::Page: {
        const int x = leftOf(rows(m_page)[m_row], m_column) + current().width / 2;
        m_page = m_page == Page::Letters ? Page::Accents : Page::Letters;
        placeByX(m_row, x);
        m_output.changed();
        return;
    }
    case Key::Kind::Close:
        close();
        return;
    }
}

void OnscreenKeyboard::pressAt(int row, int column)
{
    const std::vector<Row>& all = rows(m_page);
    if (!m_open || row < 0 || row >= static_cast<int>(all.size()) || column < 0 ||
        column >= static_cast<int>(all[row].size()))
        return;
    m_row = row;
    m_column = column;
    m_output.changed();
    press();
}

void OnscreenKeyboard::placeByX(int row, int x)
{
    const Row& keys = rows(m_page)[row];
    m_row = row;
    int left = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (x < left + keys[i].width) {
            m_column = static_cast<int>(i);
            return;
        }
        left += keys[i].width;
    }
    m_column = static_cast<int>(keys.size()) - 1;
}

void OnscreenKeyboard::move(Direction direction)
{
    if (!m_open)
        return;
    const std::vector<Row>& all = rows(m_page);
    const int rowCount = static_cast<int>(all.size());
    const int columns = static_cast<int>(all[m_row].size());
    switch (direction) {
    case Direction::Left:
        m_column = (m_column + columns - 1) % columns;
        break;
    case Direction::Right:
        m_column = (m_column + 1) % columns;
        break;
    case Direction::Up:
    case Direction::Down: {
        // To the key below (or above) the middle of this one; past the edge, round to the other.
        const int x = leftOf(all[m_row], m_column) + all[m_row][m_column].width / 2;
        const int step = direction == Direction::Up ? rowCount - 1 : 1;
        placeByX((m_row + step) % rowCount, x);
        break;
    }
    }
    m_output.changed();
}

void OnscreenKeyboard::act(Held what)
{
    switch (what) {
    case Held::Up:
        move(Direction::Up);
        break;
    case Held::Down:
        move(Direction::Down);
        break;
    case Held::Left:
        move(Direction::Left);
        break;
    case Held::Right:
        move(Direction::Right);
        break;
    case Held::Delete:
        deleteOne();
        break;
    case Held::Count:
        break;
    }
}

void OnscreenKeyboard::hold(Held what, bool down)
{
    int& holds = m_holds[static_cast<std::size_t>(what)];
    if (down) {
        // The first control to hold it acts at once; the newest held repeats.
        if (++holds == 1)
            act(what);
        m_repeating = what;
        m_heldFor = 0;
    } else if (holds > 0 && --holds == 0 && m_repeating == what) {
        m_repeating = Held::Count;
    }
}

void OnscreenKeyboard::releaseHeld()
{
    m_pads.clear();
    m_holds.fill(0);
    m_repeating = Held::Count;
}

void OnscreenKeyboard::advance(double seconds)
{
    if (!m_open || m_repeating == Held::Count || seconds <= 0)
        return;
    const double before = m_heldFor;
    m_heldFor += seconds;
    if (m_heldFor < RepeatAfter)
        return;
    // The repeats due between the two moments, one each, however late the tick came.
    const auto due = [](double t) {
        return t < RepeatAfter ? 0 : static_cast<int>((t - RepeatAfter) / RepeatEvery) + 1;
    };
    for (int n = due(m_heldFor) - due(before); n > 0 && m_repeating != Held::Count; --n)
        act(m_repeating);
}

void OnscreenKeyboard::button(int pad, Control control, bool down)
{
    if (!m_open)
        return;
    auto found = std::find_if(m_pads.begin(), m_pads.end(),
                              [pad](const auto& entry) { return entry.first == pad; });
    if (found == m_pads.end()) {
        m_pads.emplace_back(pad, PadState{});
        found = m_pads.end() - 1;
    }
    PadState& state = found->second;
    const auto held = [&](Held what) {
        // Only a press this keyboard saw is let go: the press that opened it was the
        // game's.
        bool& mine = state.buttons[static_cast<std::size_t>(what)];
        if (mine == down)
            return;
        mine = down;
        hold(what, down);
    };
    switch (control) {
    case Control::DpadUp:
        held(Held::Up);
        return;
    case Control::DpadDown:
        held(Held::Down);
        return;
    case Control::DpadLeft:
        held(Held::Left);
        return;
    case Control::DpadRight:
        held(Held::Right);
        return;
    case Control::X:
        held(Held::Delete);
        return;
    default:
        break;
    }
    if (!down)
        return;
    if (m_layout[control].kind == Action::Kind::Keyboard) {
        close();
        return;
    }
    switch (control) {
    case Control::A:
        press();
        break;
    case Control::B:
    case Control::Back:
        close();
        break;
    case Control::Y:
        type({Stroke::Kind::Key, {Pad::Key::Space, 0}, false, 0});
        break;
    case Control::Start:
        type({Stroke::Kind::Key, {Pad::Key::Enter, 0}, false, 0});
        close();
        break;
    case Control::LeftTrigger:
    case Control::LeftStickClick:
        m_shifted = !m_shifted;
        m_output.changed();
        break;
    case Control::RightTrigger:
    case Control::RightShoulder: {
        const int x = leftOf(rows(m_page)[m_row], m_column) + current().width / 2;
        m_page = m_page == Page::Letters ? Page::Accents : Page::Letters;
        placeByX(m_row, x);
        m_output.changed();
        break;
    }
    default:
        break;
    }
}

void OnscreenKeyboard::stickDirection(PadState& state, Held what, double along)
{
    bool& held = state.stick[static_cast<std::size_t>(what)];
    if (!held && along > Translator::StickPress) {
        held = true;
        hold(what, true);
    } else if (held && along < Translator::StickRelease) {
        held = false;
        hold(what, false);
    }
}

void OnscreenKeyboard::axis(int pad, Axis axis, int value)
{
    if (!m_open)
        return;
    auto found = std::find_if(m_pads.begin(), m_pads.end(),
                              [pad](const auto& entry) { return entry.first == pad; });
    if (found == m_pads.end()) {
        m_pads.emplace_back(pad, PadState{});
        found = m_pads.end() - 1;
    }
    PadState& state = found->second;
    const double v = std::clamp(value / kAxisRange, -1.0, 1.0);
    switch (axis) {
    case Axis::LeftX:
    case Axis::RightX:
        stickDirection(state, Held::Left, -v);
        stickDirection(state, Held::Right, v);
        break;
    case Axis::LeftY:
    case Axis::RightY:
        stickDirection(state, Held::Up, -v);
        stickDirection(state, Held::Down, v);
        break;
    case Axis::LeftTrigger:
    case Axis::RightTrigger: {
        // A trigger pulled is a press of its button, once per pull.
        const bool left = axis == Axis::LeftTrigger;
        bool& pulled = left ? state.leftTrigger : state.rightTrigger;
        if (!pulled && v > Translator::TriggerPress) {
            pulled = true;
            button(pad, left ? Control::LeftTrigger : Control::RightTrigger, true);
        } else if (pulled && v < Translator::TriggerRelease) {
            pulled = false;
        }
        break;
    }
    case Axis::Count:
        break;
    }
}

void OnscreenKeyboard::padRemoved(int pad)
{
    const auto found = std::find_if(m_pads.begin(), m_pads.end(),
                                    [pad](const auto& entry) { return entry.first == pad; });
    if (found == m_pads.end())
        return;
    for (std::size_t i = 0; i < found->second.stick.size(); ++i) {
        const auto what = static_cast<Held>(i);
        if (found->second.stick[i])
            hold(what, false);
        if (found->second.buttons[i])
            hold(what, false);
    }
    m_pads.erase(found);
}

} // namespace Pad
