/*
 * Implements ScreenOutputs over a private Xlib connection with RandR 1.2 or later. Every query
 * reads the screen resources afresh and reports only connected outputs whose CRTC shows a mode,
 * with sizes in the CRTC's rotation. setMode rereads the server's configuration, works out a
 * screen size that holds every CRTC, then grows the screen, sets the CRTC and shrinks it under a
 * server grab, undoing earlier steps when a later one is refused. ErrorTrap swaps in a handler
 * that writes the latest X error code into one file-level variable, so each step is checked after
 * a round trip.
 */
#include "x11/xrandr_screen.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <cmath>

namespace {

// Xlib reports errors through one handler per process; the host's toolkit installs one that
// ignores them. Each call here puts its own in place for the duration and reads what arrived.
int g_lastError = 0;

// Keeps only the most recent code, so a later error inside one trap overwrites an earlier one.
int noteError(Display*, XErrorEvent* event)
{
    g_lastError = event->error_code;
    return 0;
}

// While a trap lives, errors go to noteError rather than the previous handler, which the
// destructor puts back.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : m_display(display)
    {
        // The sync comes before the reset, so errors of requests already sent reach the previous
        // handler and are not counted here.
        XSync(m_display, False);
        g_lastError = 0;
        m_previous = XSetErrorHandler(noteError);
    }
    ~ErrorTrap() { XSetErrorHandler(m_previous); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    /// The error of the calls since the trap was set, after a round trip; 0 when none.
    int error()
    {
        // Xlib buffers requests; errors come back only once the server has processed them, so a
        // round trip is needed before reading.
        XSync(m_display, False);
        return g_lastError;
    }

private:
    Display* m_display;
    int (*m_previous)(Display*, XErrorEvent*) = nullptr;
};

// Lets each RandR reply be freed with its own free function on every return path.
struct ResourcesDeleter
{
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct OutputDeleter
{
    void operator()(XRROutputInfo* info) const { XRRFreeOutputInfo(info); }
};
struct CrtcDeleter
{
    void operator()(XRRCrtcInfo* info) const { XRRFreeCrtcInfo(info); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesDeleter>;
using OutputInfo = std::unique_ptr<XRROutputInfo, OutputDeleter>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcDeleter>;

// A CRTC turned by 90 or 270 degrees swaps the mode's width and height; a 1920x1080 mode then
// shows as 1080x1920.
bool sideways(Rotation rotation)
{
    return (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
}

// Linear search over all modes of the screen; nullptr for an id it does not list.
const XRRModeInfo* findMode(const XRRScreenResources& resources, RRMode id)
{
    for (int i = 0; i < resources.nmode; ++i) {
        if (resources.modes[i].id == id)
            return &resources.modes[i];
    }
    return nullptr;
}

XrandrScreen::Mode describe(const XRRModeInfo& info, Rotation rotation)
{
    XrandrScreen::Mode mode;
    mode.id = info.id;
    mode.width = static_cast<int>(sideways(rotation) ? info.height : info.width);
    mode.height = static_cast<int>(sideways(rotation) ? info.width : info.height);
    // Refresh is dotClock / (hTotal * lines). For example, 148500000 / (2200 * 1125) = 60 Hz;
    // double scan doubles the lines, interlace halves them.
    double lines = info.vTotal;
    if (info.modeFlags & RR_DoubleScan)
        lines *= 2;
    if (info.modeFlags & RR_Interlace)
        lines /= 2;
    // A zero hTotal or vTotal leaves refresh at 0 instead of dividing by zero.
    if (info.hTotal != 0 && lines > 0)
        mode.refresh = static_cast<double>(info.dotClock) / (info.hTotal * lines);
    return mode;
}

std::string errorName(Display* display, int code)
{
    char text[128] = {};
    // The text is cut to fit the 128-byte buffer.
    XGetErrorText(display, code, text, sizeof text);
    return text;
}

} // namespace

// Owns the Xlib display and closes it when destroyed; root is the default screen's root window.
struct XrandrScreen::Connection
{
    Display* display = nullptr;
    Window root = 0;
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }

    /// Takes in the screen-change events, so that the screen's size as Xlib reports it is the
    /// server's and not the one at connection time.
    void updateConfiguration()
    {
        // Every pending event, of any kind, is consumed here; XRRUpdateConfiguration updates
        // Xlib's cached screen size from the screen-change ones.
        XSync(display, False);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            XRRUpdateConfiguration(&event);
        }
    }

    // Wraps a null reply too, so each caller checks it.
    Resources resources() { return Resources(XRRGetScreenResourcesCurrent(display, root)); }
};

XrandrScreen::XrandrScreen(std::unique_ptr<Connection> connection) : m_x(std::move(connection))
{}

XrandrScreen::~XrandrScreen() = default;

std::unique_ptr<XrandrScreen> XrandrScreen::open(const std::string& displayName,
                                                 std::string& reason)
{
    // The display is held by Connection from the start, so the early returns below close it.
    auto connection = std::make_unique<Connection>();
    // An empty name passes nullptr, so Xlib falls back to the DISPLAY environment variable.
    connection->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!connection->display) {
        reason = "the X server " + displayName + " cannot be reached";
        return nullptr;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Version 1.1 is refused and 1.2, 1.5 or 2.0 accepted.
    if (!XRRQueryExtension(connection->display, &eventBase, &errorBase) ||
        !XRRQueryVersion(connection->display, &major, &minor) ||
        (major < 1 || (major == 1 && minor < 2))) {
        reason = "the X server has no RandR 1.2";
        return nullptr;
    }
    connection->root = DefaultRootWindow(connection->display);
    // Without this selection updateConfiguration would find no screen-change events to take in.
    XRRSelectInput(connection->display, connection->root, RRScreenChangeNotifyMask);
    return std::unique_ptr<XrandrScreen>(new XrandrScreen(std::move(connection)));
}

std::string XrandrScreen::displayNameOf(struct _XDisplay* display)
{
    return display ? DisplayString(display) : "";
}

int XrandrScreen::depth() const
{
    return DefaultDepth(m_x->display, DefaultScreen(m_x->display));
}

std::vector<XrandrScreen::Output> XrandrScreen::outputs()
{
    std::vector<Output> found;
    const Resources resources = m_x->resources();
    if (!resources)
        return found;
    // When no output is primary, this matches none of the outputs.
    const RROutput primary = XRRGetOutputPrimary(m_x->display, m_x->root);
    for (int i = 0; i < resources->noutput; ++i) {
        const OutputInfo info(
            XRRGetOutputInfo(m_x->display, resources.get(), resources->outputs[i]));
        // Skips disconnected outputs, outputs without a CRTC, CRTCs without a mode, and current
        // modes absent from the resources.
        if (!info || info->connection != RR_Connected || info->crtc == 0)
            continue;
        const CrtcInfo crtc(XRRGetCrtcInfo(m_x->display, resources.get(), info->crtc));
        if (!crtc || crtc->mode == 0)
            continue;
        const XRRModeInfo* current = findMode(*resources, crtc->mode);
        if (!current)
            continue;
        Output output;
        // The name is copied by its length, not read up to a terminator.
        output.name.assign(info->name, static_cast<std::size_t>(info->nameLen));
        output.primary = resources->outputs[i] == primary;
        output.x = crtc->x;
        output.y = crtc->y;
        output.current = describe(*current, crtc->rotation);
        // Mode ids the resources do not list are dropped from the output's list.
        for (int m = 0; m < info->nmode; ++m) {
            if (const XRRModeInfo* mode = findMode(*resources, info->modes[m]))
                output.modes.push_back(describe(*mode, crtc->rotation));
        }
        found.push_back(std::move(output));
    }
    return found;
}

std::optional<XrandrScreen::Output> XrandrScreen::output(const std::string& name)
{
    // Rereads every output and returns the first one with that name.
    for (Output& output : outputs()) {
        if (output.name == name)
            return std::move(output);
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> XrandrScreen::windowCentre(std::uint64_t window)
{
    // A stale window id draws a BadWindow error; the trap keeps it from the host's handler and
    // turns it into nullopt.
    ErrorTrap trap(m_x->display);
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = 0;
    // Translates the window's origin into root coordinates; a window at 100,50 of 800x600 gives
    // (500, 350).
    if (!XGetWindowAttributes(m_x->display, window, &attributes) ||
        !XTranslateCoordinates(m_x->display, window, m_x->root, 0, 0, &x, &y, &child) ||
        trap.error() != 0)
        return std::nullopt;
    return std::pair{x + attributes.width / 2, y + attributes.height / 2};
}

bool XrandrScreen::emulatesModes()
{
    int opcode = 0;
    int event = 0;
    int error = 0;
    // With the XWAYLAND extension present, outputs are not read at all.
    if (XQueryExtension(m_x->display, "XWAYLAND", &opcode, &event, &error))
        return true;
    const std::vector<Output> all = outputs();
    // rfind at position 0 tests that the name begins with XWAYLAND.
    return std::any_of(all.begin(), all.end(),
                       [](const Output& output) { return output.name.rfind("XWAYLAND", 0) == 0; });
}

bool XrandrScreen::setMode(const std::string& outputName, std::uint64_t modeId, std::string& reason)
{
    Display* display = m_x->display;
    // Done first so that DisplayWidth and DisplayHeight below give the server's current size.
    m_x->updateConfiguration();
    const Resources resources = m_x->resources();
    if (!resources) {
        reason = "the screen's resources cannot be read";
        return false;
    }
    OutputInfo output;
    // The loop stops at the first output with that name.
    for (int i = 0; i < resources->noutput && !output; ++i) {
        OutputInfo info(XRRGetOutputInfo(display, resources.get(), resources->outputs[i]));
        if (info && std::string(info->name, static_cast<std::size_t>(info->nameLen)) == outputName)
            output = std::move(info);
    }
    if (!output || output->crtc == 0) {
        reason = "the output " + outputName + " is gone or shows nothing";
        return false;
    }
    const CrtcInfo crtc(XRRGetCrtcInfo(display, resources.get(), output->crtc));
    // The mode is looked up among all the screen's modes, not just the output's list; the server
    // decides whether the output takes it.
    const XRRModeInfo* mode = findMode(*resources, static_cast<RRMode>(modeId));
    if (!crtc || !mode) {
        reason = "the output " + outputName + " has no such mode";
        return false;
    }
    // The target size is in the CRTC's rotation, as that is the area it covers on the screen.
    const Mode target = describe(*mode, crtc->rotation);

    // The screen after the change holds every CRTC: this one at its new size, the others as
    // they are.
    int newWidth = crtc->x + target.width;
    // CRTC at 1920,0 switching to 1280x1024 beside one at 0,0 of 1920x1080 gives 3200x1080.
    int newHeight = crtc->y + target.height;
    for (int i = 0; i < resources->ncrtc; ++i) {
        if (resources->crtcs[i] == output->crtc)
            continue;
        const CrtcInfo other(XRRGetCrtcInfo(display, resources.get(), resources->crtcs[i]));
        // CRTCs with mode 0 are disabled and take no room.
        if (other && other->mode != 0) {
            newWidth = std::max(newWidth, other->x + static_cast<int>(other->width));
            newHeight = std::max(newHeight, other->y + static_cast<int>(other->height));
        }
    }
    const int screen = DefaultScreen(display);
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    XRRGetScreenSizeRange(display, m_x->root, &minWidth, &minHeight, &maxWidth, &maxHeight);
    newWidth = std::max(newWidth, minWidth);
    newHeight = std::max(newHeight, minHeight);
    const int oldWidth = DisplayWidth(display, screen);
    const int oldHeight = DisplayHeight(display, screen);
    // The intermediate size covers both the old screen and the new layout; with old 3840x1080 and
    // new 3200x1080 no growing happens and only the final resize runs.
    const int growWidth = std::max(oldWidth, newWidth);
    const int growHeight = std::max(oldHeight, newHeight);
    // The physical size follows the pixels, so that the reported resolution stays the same.
    const auto millimetres = [&](int pixels, int oldPixels, int oldMm) {
        // 2560 pixels on a screen of 1920 pixels and 508 mm gives lround(677.33) = 677 mm; a zero
        // old size uses the pixel count as millimetres.
        return oldPixels > 0 ? static_cast<int>(std::lround(1.0 * pixels * oldMm / oldPixels))
                             : pixels;
    };
    const auto resize = [&](int width, int height) {
        XRRSetScreenSize(display, m_x->root, width, height,
                         millimetres(width, oldWidth, DisplayWidthMM(display, screen)),
                         millimetres(height, oldHeight, DisplayHeightMM(display, screen)));
    };

    // Each step is checked as it is made, and a refused one undoes the steps before it: a
    // server may take the CRTC's mode and refuse the screen's size (Xwayland does), and a mode
    // half made would be believed and handed back later as if it were whole.
    const auto refused = [&](const std::string& error) {
        reason = "the X server refused " + std::to_string(target.width) + "x" +
                 std::to_string(target.height) + " on " + outputName +
                 (error.empty() ? std::string() : ": " + error);
        return false;
    };
    const bool grows = growWidth != oldWidth || growHeight != oldHeight;
    // The grab keeps other clients' requests out from between the steps; every return below goes
    // through done, which releases it.
    XGrabServer(display);
    const auto done = [&](bool result) {
        XUngrabServer(display);
        // The sync sends the ungrab, and updateConfiguration makes Xlib's cached size match what
        // the server now has.
        XSync(display, False);
        m_x->updateConfiguration();
        return result;
    };
    if (grows) {
        ErrorTrap trap(display);
        resize(growWidth, growHeight);
        if (const int error = trap.error(); error != 0)
            return done(refused("the screen cannot grow to " + std::to_string(growWidth) + "x" +
                                std::to_string(growHeight) + ": " + errorName(display, error)));
    }
    // Its error is read only to finish the round trip inside the trap; a refused shrink is not
    // reported.
    const auto shrinkBack = [&] {
        if (!grows)
            return;
        ErrorTrap trap(display);
        resize(oldWidth, oldHeight);
        trap.error();
    };
    {
        ErrorTrap trap(display);
        // Only the mode changes; position, rotation and the CRTC's outputs are passed back as they
        // were.
        const Status status = XRRSetCrtcConfig(display, resources.get(), output->crtc, CurrentTime,
                                               crtc->x, crtc->y, static_cast<RRMode>(modeId),
                                               crtc->rotation, crtc->outputs, crtc->noutput);
        const int error = trap.error();
        if (status != RRSetConfigSuccess || error != 0) {
            shrinkBack();
            return done(refused(error != 0 ? errorName(display, error) : std::string()));
        }
    }
    // Skipped when the grown size already is the final one.
    if (newWidth != growWidth || newHeight != growHeight) {
        ErrorTrap trap(display);
        resize(newWidth, newHeight);
        if (const int error = trap.error(); error != 0) {
            // The CRTC goes back to the mode it showed before the screen to its size: the CRTC
            // must always fit in the screen.
            ErrorTrap undo(display);
            XRRSetCrtcConfig(display, resources.get(), output->crtc, CurrentTime, crtc->x, crtc->y,
                             crtc->mode, crtc->rotation, crtc->outputs, crtc->noutput);
            undo.error();
            shrinkBack();
            return done(refused("the screen cannot take " + std::to_string(newWidth) + "x" +
                                std::to_string(newHeight) + ": " + errorName(display, error)));
        }
    }
    return done(true);
}
