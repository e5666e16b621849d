#include "tests/fakes/test_pad.h"

#include <cstdlib>
#include <sstream>

namespace Pad {

TestPad::~TestPad()
{
    detach();
}

bool TestPad::drive(const std::string& command, std::string& why)
{
    std::istringstream words(command);
    std::string verb, first, second;
    words >> verb >> first >> second;
    if (verb == "attach")
        return attach(command.size() > 7 ? command.substr(7) : "test pad", 0, 0, why);
    if (verb == "attach-usb") {
        char* slash = nullptr;
        const unsigned long vendor = std::strtoul(first.c_str(), &slash, 16);
        char* end = nullptr;
        const unsigned long product = *slash == '/' ? std::strtoul(slash + 1, &end, 16) : 0;
        const std::string::size_type nameAt = command.find(first) + first.size() + 1;
        if (*slash != '/' || !end || *end != '\0' || end == slash + 1 || vendor > 0xffff ||
            product > 0xffff || nameAt >= command.size()) {
            why = "not \"attach-usb 0xVVVV/0xPPPP NAME\": " + command;
            return false;
        }
        return attach(command.substr(nameAt), static_cast<std::uint16_t>(vendor),
                      static_cast<std::uint16_t>(product), why);
    }
    if (!m_joystick) {
        why = "no test pad is attached";
        return false;
    }
    if (verb == "detach") {
        detach();
        return true;
    }
    if (verb == "button") {
        const SDL_GameControllerButton button =
            SDL_GameControllerGetButtonFromString(first.c_str());
        if (button == SDL_CONTROLLER_BUTTON_INVALID || (second != "down" && second != "up")) {
            why = "not \"button NAME down|up\": " + command;
            return false;
        }
        return SDL_JoystickSetVirtualButton(m_joystick, button, second == "down" ? 1 : 0) == 0;
    }
    if (verb == "axis") {
        const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(first.c_str());
        char* end = nullptr;
        const long value = std::strtol(second.c_str(), &end, 10);
        if (axis == SDL_CONTROLLER_AXIS_INVALID || second.empty() || *end != '\0' ||
            value < -32768 || value > 32767) {
            why = "not \"axis NAME -32768..32767\": " + command;
            return false;
        }
        return SDL_JoystickSetVirtualAxis(m_joystick, axis, static_cast<Sint16>(value)) == 0;
    }
    why = "no such command: " + command;
    return false;
}

bool TestPad::attach(const std::string& name, std::uint16_t vendor, std::uint16_t product,
                     std::string& why)
{
    if (m_joystick) {
        why = "a test pad is attached already";
        return false;
    }
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name.c_str();
    // What SDL reports as the pad's USB ids, and builds its identity (GUID) from.
    desc.vendor_id = vendor;
    desc.product_id = product;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        why = std::string("SDL made no virtual pad: ") + SDL_GetError();
        return false;
    }
    // The virtual pad's buttons and axes in the order of SDL's own names.
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    std::string mapping = std::string(guid) + "," + name;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        mapping += std::string(",") +
                   SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b)) +
                   ":b" + std::to_string(b);
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
        mapping += std::string(",") +
                   SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a)) +
                   ":a" + std::to_string(a);
    SDL_GameControllerAddMapping(mapping.c_str());
    m_joystick = SDL_JoystickOpen(index);
    if (!m_joystick) {
        why = std::string("SDL cannot open its virtual pad: ") + SDL_GetError();
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    m_id = SDL_JoystickInstanceID(m_joystick);
    return true;
}

void TestPad::detach()
{
    if (!m_joystick)
        return;
    SDL_JoystickClose(m_joystick);
    m_joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == m_id)
            SDL_JoystickDetachVirtual(i);
}

} // namespace Pad
