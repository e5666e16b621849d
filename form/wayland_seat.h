#pragma once

#include <string>

/// Readies the toolkit for a Wayland compositor that has no seat (no keyboard, pointer or
/// touch: a kiosk or streaming compositor, weston's headless backend). Qt's Wayland client
/// then dereferences the missing seat's text input as soon as the web view changes its input
/// method state, and the game would crash as its page loads; without a seat there is no text
/// to take, so the toolkit is given no input method. Call before the application object is
/// made. Returns what was done, for the log; empty when nothing was needed.
std::string prepareForSeatlessWayland();
