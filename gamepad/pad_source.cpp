#include "gamepad/pad_source.h"

namespace Pad {

void feed(Translator& translator, const Event& event)
{
    switch (event.kind) {
    case Event::Kind::Added:
        break;
    case Event::Kind::Removed:
        translator.padRemoved(event.pad);
        break;
    case Event::Kind::Button:
        translator.button(event.pad, event.control, event.down);
        break;
    case Event::Kind::Axis:
        translator.axis(event.pad, event.axis, event.value);
        break;
    }
}

} // namespace Pad
