#pragma once

#include "gamepad/pad_layout.h"
#include "gamepad/pad_translator.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Pad {

/// What the pads did since the last poll.
struct Event
{
    enum class Kind
    {
        Added,   // name: the pad's name, once
        Removed, // name: as it was added
        Button,  // control and down
        Axis,    // axis and value
    };
    Kind kind = Kind::Button;
    int pad = 0;
    std::string name;
    Control control = Control::A;
    bool down = false;
    Axis axis = Axis::LeftX;
    int value = 0;
};

/// The pads of the machine, plugged in and pulled out while the game runs.
class Source
{
public:
    virtual ~Source() = default;
    /// The events since the last call, in order.
    virtual std::vector<Event> poll() = 0;
};

/// The pads through SDL's game controller API (its joystick and game controller parts only: no
/// window, no video) with SDL's database of mappings. Null, with the reason, where SDL cannot
/// start.
std::unique_ptr<Source> openSdlSource(std::string& why);

/// The translation's input from a source's events.
void feed(Translator& translator, const Event& event);

} // namespace Pad
