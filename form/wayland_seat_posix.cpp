#include "form/wayland_seat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <wayland-client.h>

namespace {

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

/// Whether the toolkit will try Wayland first: QT_QPA_PLATFORM's first choice, or, without
/// it, a session that says it is Wayland.
bool toolkitTriesWaylandFirst()
{
    const std::string_view asked = environment("QT_QPA_PLATFORM");
    if (!asked.empty())
        return asked.substr(0, asked.find(';')).substr(0, 7) == "wayland";
    return environment("XDG_SESSION_TYPE") == "wayland" || !environment("WAYLAND_DISPLAY").empty();
}

void noteGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0)
        *static_cast<bool*>(data) = true;
}

void forgetGlobal(void*, wl_registry*, std::uint32_t)
{}

} // namespace

std::string prepareForSeatlessWayland()
{
    // A socket handed over by the parent can be connected once only, and it is the toolkit's.
    if (!toolkitTriesWaylandFirst() || !environment("WAYLAND_SOCKET").empty())
        return {};
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return {}; // The toolkit will not reach it either, and falls back or says so.
    bool seat = false;
    static const wl_registry_listener listener{noteGlobal, forgetGlobal};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seat);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered || seat)
        return {};
    setenv("QT_IM_MODULE", "none", 1);
    return "the Wayland compositor offers no seat (no keyboard, pointer or touch): the game plays "
           "without text input";
}
