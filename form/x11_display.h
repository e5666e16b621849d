#pragma once

#include <string>

/// The X display the application talks to, as another client (the guard, the display and
/// screen saver backends) would open it; "" when the application is not on X.
std::string x11DisplayName();
