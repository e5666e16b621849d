#pragma once

#include "gamepad/pad_layout.h"
#include "gamepad/pad_translator.h"

#include <array>
#include <string>
#include <vector>

/// The keyboard drawn over the game for a player who holds only a pad: its pages of keys, the
/// cursor the pad moves over them, and when it is open. Only the logic lives here; the window
/// draws it and sends what it types.
namespace Pad {

/// One key typed into the movie: a key a keyboard has (a letter or a digit, Space, Backspace,
/// Enter), with Shift held around it for a capital; or a character no key of the keyboard the
/// pad stands in for has (é, ß, ł), which arrives as text, as a keyboard's compose key gives it.
struct Stroke
{
    enum class Kind
    {
        Key,
        Text,
    };
    Kind kind = Kind::Key;
    KeyPress key;
    bool shift = false;
    char32_t text = 0;
    bool operator==(const Stroke&) const = default;
};

/// Where the keyboard's strokes go, and who redraws it.
class BoardOutput
{
public:
    virtual ~BoardOutput() = default;
    virtual void type(const Stroke& stroke) = 0;
    /// Opened, closed, or its cursor, page or shift changed.
    virtual void changed() = 0;
};

class OnscreenKeyboard
{
public:
    struct Key
    {
        enum class Kind
        {
            Character,
            Space,
            Backspace,
            Enter,
            Shift,
            Page,
            Close,
        };
        Kind kind = Kind::Character;
        char32_t lower = 0, upper = 0;
        /// In quarters of a letter key's width.
        int width = 4;
    };
    using Row = std::vector<Key>;
    enum class Page
    {
        Letters,
        Accents,
    };
    /// Every row of a page is RowWidth quarters wide.
    static constexpr int RowWidth = 44;
    static const std::vector<Row>& rows(Page page);
    /// The key's caption, UTF-8, as it reads with or without the shift.
    static std::string caption(const Key& key, bool shifted, Page page);

    /// Held longer than this, a direction or the deleting button repeats, every RepeatEvery.
    static constexpr double RepeatAfter = 0.4, RepeatEvery = 0.09;

    /// The control given `keyboard` in the layout opens and closes it.
    OnscreenKeyboard(const Layout& layout, BoardOutput& output);

    bool isOpen() const { return m_open; }
    Page page() const { return m_page; }
    bool shifted() const { return m_shifted; }
    int row() const { return m_row; }
    int column() const { return m_column; }
    const Key& current() const { return rows(m_page)[m_row][m_column]; }

    // When it opens and closes.
    /// The movie's text field has the keyboard, or no longer has it.
    void setTextWanted(bool wanted);
    /// The pad's last input went to the movie (a key, a click, a pointer move).
    void padUsed();
    /// The control given `keyboard` was pressed while it was closed.
    void padAsked();
    /// A key of the real keyboard: it closes, the key goes on to the movie.
    void realKeyUsed();
    /// The real mouse or a touch outside the keyboard: the pad is no longer the last input.
    void realPointerUsed();
    /// Out of the front it closes.
    void setInFront(bool inFront);
    void close();

    // While it is open the pad's controls drive it alone.
    void button(int pad, Control control, bool down);
    void axis(int pad, Axis axis, int value);
    void padRemoved(int pad);
    /// Time passes: a held direction or the deleting button repeats.
    void advance(double seconds);

    /// A click or a touch on a key: the cursor goes there and the key is pressed.
    void pressAt(int row, int column);

    // The cursor.
    enum class Direction
    {
        Up,
        Down,
        Left,
        Right,
    };
    void move(Direction direction);
    /// The key under the cursor pressed.
    void press();

private:
    enum class Last
    {
        Nothing,
        Pad,
        Real,
    };
    enum class Held
    {
        Up,
        Down,
        Left,
        Right,
        Delete,
        Count,
    };
    struct PadState
    {
        std::array<bool, static_cast<std::size_t>(Held::Count)> stick{};
        std::array<bool, static_cast<std::size_t>(Held::Count)> buttons{};
        bool leftTrigger = false, rightTrigger = false;
    };

    void open();
    void setOpen(bool open);
    void type(const Stroke& stroke);
    void typeCharacter(const Key& key);
    void deleteOne();
    void hold(Held what, bool down);
    void act(Held what);
    void stickDirection(PadState& state, Held what, double along);
    void releaseHeld();
    void placeByX(int row, int x);

    Layout m_layout;
    BoardOutput& m_output;
    bool m_open = false;
    bool m_textWanted = false;
    bool m_inFront = true;
    Last m_last = Last::Nothing;
    Page m_page = Page::Letters;
    bool m_shifted = false;
    int m_row = 0, m_column = 0;
    std::vector<std::pair<int, PadState>> m_pads;
    /// How many pads' controls hold each of the repeating actions, and for how long the
    /// newest has been held.
    std::array<int, static_cast<std::size_t>(Held::Count)> m_holds{};
    Held m_repeating = Held::Count;
    double m_heldFor = 0;
};

} // namespace Pad
