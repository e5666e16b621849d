#include "integration/screen_saver_x11.h"

#include <X11/Xlib.h>

std::unique_ptr<ScreenSaverX11> ScreenSaverX11::open(const std::string& displayName,
                                                     SettingGuard* guard,
                                                     IdleInhibition* inhibition,
                                                     std::string& reason)
{
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) {
        reason = "cannot open the X display \"" + std::string(XDisplayName(displayName.c_str())) +
                 "\" for the screen saver";
        return nullptr;
    }
    return std::unique_ptr<ScreenSaverX11>(new ScreenSaverX11(display, guard, inhibition));
}

ScreenSaverX11::~ScreenSaverX11()
{
    releaseInhibition();
    XCloseDisplay(m_display);
}

ScreenSaverX11::Setting ScreenSaverX11::current() const
{
    Setting setting;
    XGetScreenSaver(m_display, &setting.timeout, &setting.interval, &setting.preferBlanking,
                    &setting.allowExposures);
    return setting;
}

void ScreenSaverX11::apply(const Setting& setting)
{
    XSetScreenSaver(m_display, setting.timeout, setting.interval, setting.preferBlanking,
                    setting.allowExposures);
    // Waits for the server, so that the change is in force (and any error reported) before
    // the guard hears of it.
    XSync(m_display, False);
}

std::string ScreenSaverX11::settingName() const
{
    return std::string("screensaver:") + DisplayString(m_display);
}

bool ScreenSaverX11::isActive()
{
    const Setting setting = current();
    if (setting.timeout <= 0)
        return false;
    m_user = setting;
    return true;
}

bool ScreenSaverX11::setActive(bool active)
{
    if (active) {
        if (!m_user)
            return false;
        apply(*m_user);
        if (m_guard)
            m_guard->release(settingName());
        return true;
    }
    Setting off = current();
    if (off.timeout <= 0)
        return true;
    if (!m_user)
        m_user = off;
    off.timeout = 0;
    // Claimed before the change: a host killed right after it still gets the setting back.
    if (m_guard)
        m_guard->claim(settingName(), token(*m_user), token(off));
    apply(off);
    return true;
}

void ScreenSaverX11::resetIdleTimer()
{
    // Also restarts the server's DPMS countdown where the server has DPMS, as both count the
    // same idle time; a server without DPMS needs nothing more.
    XResetScreenSaver(m_display);
    XFlush(m_display);
}

void ScreenSaverX11::takeInhibition()
{
    if (m_inhibition)
        m_inhibition->take();
}

void ScreenSaverX11::releaseInhibition()
{
    if (m_inhibition)
        m_inhibition->release();
}
