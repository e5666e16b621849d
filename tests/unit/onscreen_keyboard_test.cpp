#include "gamepad/onscreen_keyboard.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using Pad::Axis;
using Pad::Control;
using Pad::OnscreenKeyboard;
using Pad::Stroke;

namespace {

using Lines = std::vector<std::string>;

/// What the keyboard typed, one line each: "Z" for a key with Shift held, "o", "Space",
/// "Backspace", "Enter", "text ë" for a character typed as text; and "open"/"closed" as the
/// keyboard opens and closes.
struct Recorder : Pad::BoardOutput
{
    const OnscreenKeyboard* board = nullptr;
    bool wasOpen = false;
    Lines seen;

    void type(const Stroke& stroke) override
    {
        if (stroke.kind == Stroke::Kind::Text) {
            OnscreenKeyboard::Key key{OnscreenKeyboard::Key::Kind::Character, stroke.text,
                                      stroke.text, 4};
            seen.push_back("text " +
                           OnscreenKeyboard::caption(key, false, OnscreenKeyboard::Page::Letters));
            return;
        }
        std::string name = Pad::keyName(stroke.key);
        if (stroke.key.key == Pad::Key::Letter && !stroke.shift)
            name[0] = static_cast<char>(name[0] - 'A' + 'a');
        seen.push_back(stroke.shift ? "Shift+" + name : name);
    }
    void changed() override
    {
        if (board && board->isOpen() != wasOpen) {
            wasOpen = board->isOpen();
            seen.push_back(wasOpen ? "open" : "closed");
        }
    }
};

struct Rig
{
    Recorder out;
    OnscreenKeyboard board{Pad::defaultLayout(), out};
    Rig() { out.board = &board; }

    /// A button pressed and let go.
    void tap(Control control)
    {
        board.button(0, control, true);
        board.button(0, control, false);
    }
    std::string under() const
    {
        return OnscreenKeyboard::caption(board.current(), board.shifted(), board.page());
    }
};

} // namespace

TEST(OnscreenKeyboard, OpensForAPlayerOnAPadAndClosesWhenTheFieldOrTheGameIsLeft)
{
    enum Step
    {
        Wanted,
        NotWanted,
        PadUsed,
        PadAsked,
        RealKey,
        RealPointer,
        Away,
        Back,
        CloseButton,
    };
    const struct
    {
        const char* what;
        std::vector<Step> steps;
        Lines seen;
    } cases[] = {
        {"a field the pad reached opens it", {PadUsed, Wanted}, {"open"}},
        {"a field reached by the real keyboard or mouse does not",
         {PadUsed, RealPointer, Wanted},
         {}},
        {"nor one that had the keyboard from the start", {Wanted, PadUsed}, {}},
        {"the pad's own control opens it anyway", {Wanted, RealPointer, PadAsked}, {"open"}},
        {"and without a field too", {PadAsked}, {"open"}},
        {"the field left closes it", {PadUsed, Wanted, NotWanted}, {"open", "closed"}},
        {"a real key closes it", {PadAsked, RealKey}, {"open", "closed"}},
        {"the real mouse leaves it open", {PadAsked, RealPointer}, {"open"}},
        {"the game left closes it", {PadAsked, Away}, {"open", "closed"}},
        {"away, nothing opens it", {Away, PadAsked, PadUsed, Wanted}, {}},
        {"back in front, the field's next turn does",
         {Away, Back, PadUsed, Wanted, NotWanted, Wanted},
         {"open", "closed", "open"}},
        {"closed by the pad it stays closed while the field keeps the keyboard",
         {PadUsed, Wanted, CloseButton, PadUsed},
         {"open", "closed"}},
    };
    for (const auto& c : cases) {
        Rig rig;
        for (Step step : c.steps) {
            switch (step) {
            case Wanted:
                rig.board.setTextWanted(true);
                break;
            case NotWanted:
                rig.board.setTextWanted(false);
                break;
            case PadUsed:
                rig.board.padUsed();
                break;
            case PadAsked:
                rig.board.padAsked();
                break;
            case RealKey:
                rig.board.realKeyUsed();
                break;
            case RealPointer:
                rig.board.realPointerUsed();
                break;
            case Away:
                rig.board.setInFront(false);
                break;
            case Back:
                rig.board.setInFront(true);
                break;
            case CloseButton:
                rig.tap(Control::B);
                break;
            }
        }
        EXPECT_EQ(rig.out.seen, c.seen) << c.what;
    }
}

TEST(OnscreenKeyboard, TheCursorMovesOverTheKeysAndRoundsTheEdges)
{
    using D = OnscreenKeyboard::Direction;
    const struct
    {
        std::vector<D> moves;
        const char* lands;
    } cases[] = {
        {{}, "q"},
        {{D::Right, D::Right}, "e"},
        {{D::Left}, "-"}, // round the row's end
        {{D::Up}, "1"},
        {{D::Up, D::Up}, "àéß"},              // round the top: the page key below the 1
        {{D::Down, D::Down}, "\u21e7 Shift"}, // the wide key under the a
        {{D::Down, D::Down, D::Down}, "àéß"},
        {{D::Down, D::Down, D::Down, D::Right}, "Space"},
        {{D::Down, D::Down, D::Down, D::Right, D::Up}, "v"}, // over the middle of the space
        {{D::Left, D::Up}, "\u232b"},                        // the erase key over the -
        {{D::Left, D::Down}, "Enter"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.board.padAsked();
        for (D move : c.moves)
            rig.board.move(move);
        EXPECT_EQ(rig.under(), c.lands) << c.moves.size() << " moves to " << c.lands;
    }
}

TEST(OnscreenKeyboard, ThePadTypesANameWithItsAccentsAndConfirmsIt)
{
    Rig rig;
    rig.board.padUsed();
    rig.board.setTextWanted(true);
    const auto to = [&](const char* caption) {
        // Along the rows from where the cursor is, as a player would, at most one round.
        for (int moves = 0; moves < 60; ++moves) {
            if (rig.under() == caption)
                return;
            rig.tap(Control::DpadRight);
            if (rig.board.column() == 0)
                rig.tap(Control::DpadDown);
        }
        FAIL() << "no key " << caption;
    };
    rig.tap(Control::LeftTrigger); // the shift, for one letter
    to("Z");
    rig.tap(Control::A);
    to("o");
    rig.tap(Control::A);
    rig.tap(Control::RightShoulder); // the accents
    to("ë");
    rig.tap(Control::A);
    rig.tap(Control::Y); // space
    rig.board.axis(0, Axis::LeftTrigger, 32767);
    rig.board.axis(0, Axis::LeftTrigger, 30000); // still pulled: one shift
    rig.board.axis(0, Axis::LeftTrigger, 0);
    to("Å");
    rig.tap(Control::A);
    rig.tap(Control::RightTrigger); // back to the letters
    rig.board.axis(0, Axis::RightTrigger, 0);
    to("l");
    rig.tap(Control::A);
    rig.tap(Control::X);
    rig.tap(Control::Start);
    EXPECT_EQ(rig.out.seen, (Lines{"open", "Shift+Z", "o", "text ë", "Space", "text Å", "l",
                                   "Backspace", "Enter", "closed"}));
}

TEST(OnscreenKeyboard, WhatEachKeyTypesAndAClickOnOne)
{
    const struct
    {
        int row, column;
        bool shifted;
        OnscreenKeyboard::Page page;
        Lines seen;
    } cases[] = {
        {0, 0, false, OnscreenKeyboard::Page::Letters, {"1"}},
        {0, 10, false, OnscreenKeyboard::Page::Letters, {"Backspace"}},
        {1, 10, true, OnscreenKeyboard::Page::Letters, {"text _"}},
        {2, 9, false, OnscreenKeyboard::Page::Letters, {"Enter", "closed"}},
        {3, 0, false, OnscreenKeyboard::Page::Letters, {}}, // the shift: nothing typed
        {4, 1, false, OnscreenKeyboard::Page::Letters, {"Space"}},
        {4, 2, false, OnscreenKeyboard::Page::Letters, {"closed"}},
        {2, 8, true, OnscreenKeyboard::Page::Accents, {"text ß"}},
        {3, 1, true, OnscreenKeyboard::Page::Accents, {"text Ł"}},
        {0, 1, false, OnscreenKeyboard::Page::Accents, {"text á"}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.board.padAsked();
        if (c.page == OnscreenKeyboard::Page::Accents)
            rig.tap(Control::RightShoulder);
        if (c.shifted)
            rig.tap(Control::LeftStickClick);
        rig.out.seen.clear();
        rig.board.pressAt(c.row, c.column);
        EXPECT_EQ(rig.out.seen, c.seen) << c.row << "," << c.column;
    }
    Rig rig;
    rig.board.pressAt(0, 0); // closed: a click on where a key was types nothing
    rig.board.padAsked();
    rig.board.pressAt(9, 0);
    rig.board.pressAt(0, -1);
    EXPECT_EQ(rig.out.seen, (Lines{"open"}));
}

TEST(OnscreenKeyboard, AHeldDirectionOrEraseRepeatsUntilLetGo)
{
    Rig rig;
    rig.board.padAsked();
    rig.board.button(0, Control::X, true);
    rig.board.advance(OnscreenKeyboard::RepeatAfter - 0.01);             // not yet
    rig.board.advance(0.01 + 2 * OnscreenKeyboard::RepeatEvery + 0.001); // two, in one late tick
    rig.board.button(0, Control::X, false);
    rig.board.advance(1.0);
    EXPECT_EQ(rig.out.seen, (Lines{"open", "Backspace", "Backspace", "Backspace", "Backspace"}));

    // The stick beyond its press point moves once, and again only after the delay; a pad
    // pulled out lets go of what it held.
    rig.board.axis(1, Axis::LeftX, 30000);
    rig.board.axis(1, Axis::LeftX, 20000);
    EXPECT_EQ(rig.under(), "w");
    rig.board.advance(OnscreenKeyboard::RepeatAfter + 0.001);
    EXPECT_EQ(rig.under(), "e");
    rig.board.padRemoved(1);
    rig.board.advance(1.0);
    EXPECT_EQ(rig.under(), "e");
}

TEST(OnscreenKeyboard, ClosedItTakesNoPadInputAndAPressItDidNotSeeIsNotLetGo)
{
    Rig rig;
    rig.tap(Control::A);
    rig.board.axis(0, Axis::LeftX, 32767);
    rig.board.advance(1.0);
    rig.board.button(0, Control::X, true); // held as it opens: the game's press, not its own
    rig.board.padAsked();
    rig.board.button(0, Control::X, false);
    rig.board.advance(1.0);
    rig.tap(Control::LeftShoulder); // the control that opened it closes it
    EXPECT_EQ(rig.out.seen, (Lines{"open", "closed"}));
}
