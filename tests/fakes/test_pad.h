#pragma once

#include <SDL.h>
#include <cstdint>
#include <string>

namespace Pad {

/// A pad of the tests' own among the machine's: SDL's virtual joystick, which SDL's game
/// controller API, and so the SDL source, finds as it finds a pad plugged in. SDL's game
/// controllers must be started (openSdlSource) before it is attached and until it is gone.
class TestPad
{
public:
    TestPad() = default;
    TestPad(const TestPad&) = delete;
    TestPad& operator=(const TestPad&) = delete;
    /// Pulled out, where it is attached.
    ~TestPad();

    /// One command, as the end-to-end tests write them one a line: "attach NAME", "attach-usb
    /// 0xVVVV/0xPPPP NAME" (a pad with that USB vendor and product id, as SDL's lists write
    /// them), "button
    /// CONTROL down|up" (SDL's button names), "axis AXIS VALUE" (leftx, lefty, rightx, righty,
    /// lefttrigger, righttrigger; the raw value, -32768..32767, which for a trigger runs from let
    /// go to pressed), "detach". False with a reason for a line it cannot follow.
    bool drive(const std::string& command, std::string& why);

private:
    bool attach(const std::string& name, std::uint16_t vendor, std::uint16_t product,
                std::string& why);
    void detach();

    SDL_Joystick* m_joystick = nullptr;
    SDL_JoystickID m_id = -1;
};

} // namespace Pad
