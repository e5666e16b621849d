// Presses physical keys by their X key codes through XTest, so that a test says which key of
// the keyboard goes down whatever the layout makes of it (a tool that takes key names picks
// whichever key gives the name on the layout in force, and remaps keys to make one).
//
//   key_press +50 +38 -38 -50     Shift down, A down, A up, Shift up
//   key_press 38                  A pressed and let go
//
// On the display in DISPLAY; 40 ms between steps, as a quick typist. Ends with status 2 on a
// mistake, 1 when the display cannot be reached.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char* argv[])
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "key_press: cannot open the display\n");
        return 1;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "key_press: the display has no XTest\n");
        return 1;
    }
    const auto step = [display](unsigned code, bool down) {
        XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool press = arg[0] == '+';
        const bool release = arg[0] == '-';
        char* end = nullptr;
        const unsigned long code = std::strtoul(arg.c_str() + (press || release ? 1 : 0), &end, 10);
        if (!end || *end != '\0' || code < 8 || code > 255) {
            std::fprintf(stderr, "key_press: %s is no key code (8 to 255, + or - before it)\n",
                         arg.c_str());
            return 2;
        }
        if (!release)
            step(static_cast<unsigned>(code), true);
        if (!press)
            step(static_cast<unsigned>(code), false);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
