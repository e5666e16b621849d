// Asks an X server, through the display backend's own X11 code, to show a mode of one size on
// one output, and says what came of it and which mode that output shows this program afterwards:
//   xrandr_switch DISPLAY OUTPUT WIDTH HEIGHT
// prints "switched" or "refused: REASON", then "now WIDTHxHEIGHT". A server may show each
// program a mode of its own (Xwayland does), so the second line is the one a refused switch
// must leave as it was.
#include "x11/xrandr_screen.h"

#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DISPLAY OUTPUT WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    std::string reason;
    const auto screen = XrandrScreen::open(argv[1], reason);
    if (!screen) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    const std::string name = argv[2];
    const int width = std::stoi(argv[3]);
    const int height = std::stoi(argv[4]);
    const auto output = screen->output(name);
    if (!output) {
        std::fprintf(stderr, "no output %s\n", name.c_str());
        return 1;
    }
    for (const auto& mode : output->modes) {
        if (mode.width != width || mode.height != height)
            continue;
        if (screen->setMode(name, mode.id, reason))
            std::printf("switched\n");
        else
            std::printf("refused: %s\n", reason.c_str());
        const auto after = screen->output(name);
        std::printf("now %dx%d\n", after ? after->current.width : 0,
                    after ? after->current.height : 0);
        return 0;
    }
    std::fprintf(stderr, "%s has no %dx%d mode\n", name.c_str(), width, height);
    return 1;
}
