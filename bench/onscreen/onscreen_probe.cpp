// Watches what one X screen shows while a movie of the on-screen benchmark plays (OnScreen.hx)
// and presses a key now and then; onscreen_bench.py reads what it prints.
//
//   onscreen_probe --seconds 15 [--key 38] [--every-ms 400] [--hold-ms 150] [--window root]
//
// Presented frames are counted from damage events on the program's top-level window (the
// window manager's active window, else the largest one on the screen): each time the window
// is drawn to, the frame number the movie wrote in its stripes is read back off the screen,
// and whether its lower half shows the key's green. Keys go in through XTest as a physical
// key code, as a player's keyboard would send them, at a period with some randomness so that
// presses fall at every point of a frame.
//
// Lines on stdout, times in microseconds of CLOCK_MONOTONIC:
//   stage LEFT TOP WIDTH HEIGHT    where the stage was found on the screen
//   ready T                        measuring from T
//   frame T DAMAGE COUNTER KEY     a read after DAMAGE more damage events; COUNTER -1 unreadable
//   press T / release T            the key went down / up (sent and flushed at T)
//   end T DAMAGE                   damage events in all
// Ends with status 1 when the display or an extension is missing, 2 when no stage is found.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <random>
#include <string>

namespace {

long long nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Rgb
{
    int r, g, b;
};

Rgb pixelOf(XImage* image, int x, int y)
{
    const unsigned long p = XGetPixel(image, x, y);
    // Xvfb at depth 24: 8 bits a channel in the usual masks.
    return {static_cast<int>((p & image->red_mask) >> 16),
            static_cast<int>((p & image->green_mask) >> 8), static_cast<int>(p & image->blue_mask)};
}

// The stripes' green is 0x40 and the letterbox is black: the stage is where the green is.
bool isStripe(const Rgb& c)
{
    return c.g >= 0x30 && c.g <= 0x50;
}

bool isKeyGreen(const Rgb& c)
{
    return c.g >= 0xC0 && c.r < 0x40;
}

Window activeWindow(Display* display, Window root)
{
    Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (property == None)
        return None;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty(display, root, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
        found = *reinterpret_cast<Window*>(data);
    if (data)
        XFree(data);
    return found;
}

Window largestWindow(Display* display, Window root)
{
    Window parent = None;
    Window rootReturn = None;
    Window* children = nullptr;
    unsigned count = 0;
    Window best = None;
    long bestArea = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return None;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            const long area = static_cast<long>(attributes.width) * attributes.height;
            if (area > bestArea) {
                bestArea = area;
                best = children[i];
            }
        }
    }
    if (children)
        XFree(children);
    return best;
}

struct Stage
{
    int left = 0, top = 0, width = 0, height = 0;
};

// Found once, before any key: the stage then shows stripes from top to bottom.
bool findStage(Display* display, Window root, int screenWidth, int screenHeight, Stage& stage)
{
    XImage* column = XGetImage(display, root, screenWidth / 2, 0, 1,
                               static_cast<unsigned>(screenHeight), AllPlanes, ZPixmap);
    if (!column)
        return false;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < screenHeight; ++y) {
        if (isStripe(pixelOf(column, 0, y))) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    XDestroyImage(column);
    if (top < 0)
        return false;
    const int middle = (top + bottom) / 2;
    XImage* row = XGetImage(display, root, 0, middle, static_cast<unsigned>(screenWidth), 1,
                            AllPlanes, ZPixmap);
    if (!row)
        return false;
    int left = -1;
    int right = -1;
    for (int x = 0; x < screenWidth; ++x) {
        if (isStripe(pixelOf(row, x, 0))) {
            if (left < 0)
                left = x;
            right = x;
        }
    }
    XDestroyImage(row);
    if (left < 0)
        return false;
    stage = {left, top, right - left + 1, bottom - top + 1};
    return stage.width > 64 && stage.height > 64;
}

} // namespace

int main(int argc, char* argv[])
{
    double seconds = 15.0;
    unsigned keyCode = 38;
    int everyMs = 400;
    int holdMs = 150;
    bool onRoot = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--seconds")
            seconds = std::atof(value);
        else if (name == "--key")
            keyCode = static_cast<unsigned>(std::atoi(value));
        else if (name == "--every-ms")
            everyMs = std::atoi(value);
        else if (name == "--hold-ms")
            holdMs = std::atoi(value);
        else if (name == "--window")
            onRoot = std::string(value) == "root";
    }

    // The driver starts its CPU window at "ready": each line must reach it when printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "onscreen_probe: cannot open the display\n");
        return 1;
    }
    int damageEvent = 0;
    int damageError = 0;
    int n = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XTestQueryExtension(display, &n, &n, &n, &n)) {
        std::fprintf(stderr, "onscreen_probe: the display lacks DAMAGE or XTest\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int screenWidth = DisplayWidth(display, screen);
    const int screenHeight = DisplayHeight(display, screen);

    Stage stage;
    if (!findStage(display, root, screenWidth, screenHeight, stage)) {
        std::fprintf(stderr, "onscreen_probe: no stage on the screen\n");
        return 2;
    }
    std::printf("stage %d %d %d %d\n", stage.left, stage.top, stage.width, stage.height);

    Window watched = onRoot ? root : activeWindow(display, root);
    if (watched == None)
        watched = largestWindow(display, root);
    if (watched == None)
        watched = root;
    const Damage damage = XDamageCreate(display, watched, XDamageReportNonEmpty);

    // The frame number is read across the stripes' upper quarter, the key's green in the
    // middle of the lower half: both well inside their areas whatever the scaling.
    const int counterY = stage.top + stage.height / 4;
    const int keyX = stage.left + stage.width / 2;
    const int keyY = stage.top + stage.height * 3 / 4;
    const auto readScreen = [&](int& counter, int& key) {
        counter = -1;
        key = -1;
        XImage* row = XGetImage(display, root, stage.left, counterY,
                                static_cast<unsigned>(stage.width), 1, AllPlanes, ZPixmap);
        if (row) {
            int value = 0;
            bool clean = true;
            for (int bit = 0; bit < 16; ++bit) {
                const Rgb c = pixelOf(row, (2 * bit + 1) * stage.width / 32, 0);
                clean = clean && isStripe(c) && (c.r < 0x40 || c.r > 0xC0);
                value = (value << 1) | (c.r > 0x80 ? 1 : 0);
            }
            counter = clean ? value : -1;
            XDestroyImage(row);
        }
        XImage* spot = XGetImage(display, root, keyX, keyY, 1, 1, AllPlanes, ZPixmap);
        if (spot) {
            key = isKeyGreen(pixelOf(spot, 0, 0)) ? 1 : 0;
            XDestroyImage(spot);
        }
    };

    std::mt19937 random(static_cast<unsigned>(nowUs()));
    // Up to 50 ms more than the period: presses land anywhere in a frame at 30 fps or 60 fps.
    std::uniform_int_distribution<int> jitter(0, 50000);
    XSync(display, False);
    const long long start = nowUs();
    const long long end = start + static_cast<long long>(seconds * 1e6);
    std::printf("ready %lld\n", start);
    long long nextPress = start + everyMs * 1000LL + jitter(random);
    long long nextRelease = -1;
    long damageEvents = 0;
    long pending = 0;
    struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};

    for (;;) {
        long long now = nowUs();
        if (now >= end)
            break;
        if (nextRelease < 0 && now >= nextPress) {
            XTestFakeKeyEvent(display, keyCode, True, CurrentTime);
            XFlush(display);
            std::printf("press %lld\n", now);
            nextRelease = now + holdMs * 1000LL;
        } else if (nextRelease >= 0 && now >= nextRelease) {
            XTestFakeKeyEvent(display, keyCode, False, CurrentTime);
            XFlush(display);
            std::printf("release %lld\n", now);
            nextPress = now + everyMs * 1000LL + jitter(random);
            nextRelease = -1;
        }
        if (!XPending(display)) {
            const long long wake = std::min(end, nextRelease >= 0 ? nextRelease : nextPress);
            const int waitMs = static_cast<int>(std::max(0LL, (wake - nowUs() + 999) / 1000));
            poll(&connection, 1, waitMs);
            if (!XPending(display))
                continue;
        }
        const long long seen = nowUs();
        // Every event already here first: one read of the screen covers them all.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) {
                ++damageEvents;
                ++pending;
            }
        }
        if (pending == 0)
            continue;
        XDamageSubtract(display, damage, None, None);
        int counter = -1;
        int key = -1;
        readScreen(counter, key);
        std::printf("frame %lld %ld %d %d\n", seen, pending, counter, key);
        pending = 0;
    }
    // Never leave the key down on the display.
    if (nextRelease >= 0) {
        XTestFakeKeyEvent(display, keyCode, False, CurrentTime);
        std::printf("release %lld\n", nowUs());
    }
    std::printf("end %lld %ld\n", nowUs(), damageEvents);
    XDamageDestroy(display, damage);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
