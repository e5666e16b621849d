#include "gamepad/ignored_pads.h"
#include "gamepad/pad_source.h"

#include <SDL.h>
#include <map>
#include <optional>

namespace Pad {

namespace {

std::optional<Control> controlOf(int button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return Control::A;
    case SDL_CONTROLLER_BUTTON_B:
        return Control::B;
    case SDL_CONTROLLER_BUTTON_X:
        return Control::X;
    case SDL_CONTROLLER_BUTTON_Y:
        return Control::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
        return Control::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return Control::Guide;
    case SDL_CONTROLLER_BUTTON_START:
        return Control::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return Control::LeftStickClick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return Control::RightStickClick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return Control::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return Control::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return Control::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return Control::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return Control::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return Control::DpadRight;
    default:
        return std::nullopt; // the paddles, the touchpad, the share button
    }
}

std::optional<std::string> hint(const char* name)
{
    // A hint the program did not set is read from the environment variable of its name.
    const char* value = SDL_GetHint(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::optional<Axis> axisOf(int axis)
{
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return Axis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
        return Axis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        return Axis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        return Axis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        return Axis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        return Axis::RightTrigger;
    default:
        return std::nullopt;
    }
}

class SdlSource final : public Source
{
public:
    SdlSource()
        : m_ignored(hint(SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES),
                    hint(SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT),
                    hint("SDL_GAMECONTROLLER_ALLOW_STEAM_VIRTUAL_GAMEPAD"))
    {}

    ~SdlSource() override
    {
        for (auto& [id, pad] : m_pads)
            SDL_GameControllerClose(pad.controller);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    std::vector<Event> poll() override
    {
        std::vector<Event> out;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_CONTROLLERDEVICEADDED:
                open(event.cdevice.which, out);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                close(event.cdevice.which, out);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (const auto control = controlOf(event.cbutton.button)) {
                    Event e;
                    e.kind = Event::Kind::Button;
                    e.pad = event.cbutton.which;
                    e.control = *control;
                    e.down = event.type == SDL_CONTROLLERBUTTONDOWN;
                    out.push_back(e);
                }
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (const auto axis = axisOf(event.caxis.axis)) {
                    Event e;
                    e.kind = Event::Kind::Axis;
                    e.pad = event.caxis.which;
                    e.axis = *axis;
                    e.value = event.caxis.value;
                    out.push_back(e);
                }
                break;
            default:
                break;
            }
        }
        return out;
    }

private:
    struct OpenPad
    {
        SDL_GameController* controller = nullptr;
        std::string name;
    };

    void open(int deviceIndex, std::vector<Event>& out)
    {
        // The pads Steam reads itself and hands on as its virtual pad: SDL leaves the system's
        // alone, but not one made with SDL's virtual joysticks, so the list is applied here to
        // every pad, before it is opened.
        if (m_ignored.ignores(SDL_JoystickGetDeviceVendor(deviceIndex),
                              SDL_JoystickGetDeviceProduct(deviceIndex)))
            return;
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (!controller)
            return;
        const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (m_pads.count(id)) {
            SDL_GameControllerClose(controller);
            return;
        }
        const char* name = SDL_GameControllerName(controller);
        m_pads[id] = {controller, name ? name : "a pad without a name"};
        Event e;
        e.kind = Event::Kind::Added;
        e.pad = id;
        e.name = m_pads[id].name;
        out.push_back(e);
    }

    void close(int instanceId, std::vector<Event>& out)
    {
        const auto found = m_pads.find(instanceId);
        if (found == m_pads.end())
            return;
        Event e;
        e.kind = Event::Kind::Removed;
        e.pad = instanceId;
        e.name = found->second.name;
        SDL_GameControllerClose(found->second.controller);
        m_pads.erase(found);
        out.push_back(e);
    }

    IgnoredPads m_ignored;
    std::map<int, OpenPad> m_pads;
};

} // namespace

std::unique_ptr<Source> openSdlSource(std::string& why)
{
    // No window of SDL's own: the pads are read whatever window has the focus, and the game
    // decides when they count.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        why = std::string("SDL's game controllers cannot start: ") + SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlSource>();
}

} // namespace Pad
