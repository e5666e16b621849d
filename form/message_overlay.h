#pragma once

#include <QString>

class QWidget;

/// The game's messages to the player drawn inside the game's window, over the game, where the
/// window system shows one window at a time (gamescope: a box of its own might never be shown).
/// A panel with the text and an OK that the keyboard (Enter, Space, Escape), a pad (its keys
/// arrive as those) and the mouse press. While it shows, the game hears no input: every key,
/// click, wheel and touch meant for anything else in the program is held back.
namespace MessageOverlay {

/// Whether messages go inside the window; set once at start, from the environment. Off, the
/// messages are the desktop's message boxes.
void setInsideWindow(bool inside);
bool insideWindow();

/// Shows the message over window and returns once it is dismissed. A hidden window is shown
/// fullscreen for it; without a window (before the game's exists) a window of its own,
/// fullscreen, holds it.
void exec(QWidget* window, const QString& caption, const QString& text);

} // namespace MessageOverlay
