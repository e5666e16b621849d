#pragma once

#include <QObject>
#include <QString>
#include <functional>

/// What the program asks of its operating system around the window; one file per platform.
namespace HostPlatform {

/// A trace reader that goes away must not take the game with it: writing to a closed pipe
/// fails instead of ending the program.
void ignoreBrokenPipes();

/// Sessions without a runtime folder (a bare root shell, a container) would have every start
/// warn about it; the folder Qt would fall back to is made, with the same rights, and named.
void ensureRuntimeFolder();

/// Without a session bus of the desktop's, the D-Bus library would start one for the game (where
/// dbus-launch is installed) that outlives it, and leaves files in the home folder. The game
/// then goes without a bus instead, as where there is none: its idle inhibition is not taken.
/// Returns what was decided, for the log; empty when the session has a bus.
QString keepSessionBusFromStarting();

/// True when the program runs with the system's highest rights, where the engine refuses its
/// own sandbox.
bool runsAsSuperuser();

/// Calls onRequest from context's event loop each time the system asks the program to end (a
/// logout, Ctrl+C in a terminal), so that the window closes as a close request does. False
/// when such requests cannot be heard; the reason is logged.
bool onTerminationRequest(QObject* context, std::function<void()> onRequest);

} // namespace HostPlatform
