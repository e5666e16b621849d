#pragma once

#include "bridge/command_channel.h"
#include "presentation/display_mode_switch.h"
#include "presentation/presentation.h"
#include "tests/fakes/fake_display_modes.h"
#include "tests/fakes/fake_game_window.h"
#include "tests/fakes/memory_storage.h"
#include "tests/fakes/recording_player.h"

#include <string>
#include <vector>

/// The presentation over recording fakes: every display step, window step, message, call to
/// the movie ("call function(argument)") and warning ("warn line") lands in one log, in order.
struct PresentationRig
{
    using Mode = FakeDisplayModes::Mode;

    explicit PresentationRig(Mode desktop = {1280, 1024, 32, 60})
    {
        display.setCurrent(desktop);
        display.modes = {desktop, {1024, 768, 32, 60}};
        channel.connectPlayer(player);
        presentation.setTitleBarAllowance(30);
        // The user's mode read, as the start reads it first.
        static_cast<void>(modes.checkLandscape());
        log.clear();
    }

    /// Fullscreen as the start leaves it, the log emptied.
    void startFullScreen()
    {
        presentation.goFullScreen();
        log.clear();
    }

    std::vector<std::string> log;
    FakeDisplayModes display{&log};
    FakeGameWindow window{log};
    MemoryStorage storage;
    RecordingPlayer player{&log};
    GameCommandChannel channel{storage,
                               [this](const std::string& line) { log.push_back("warn " + line); }};
    DisplayModeSwitch modes{display, window};
    Presentation presentation{window, modes, channel.movie()};
};
