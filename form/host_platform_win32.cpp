#include "form/host_platform.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <windows.h>

namespace {

Q_LOGGING_CATEGORY(lcPlatform, "quillmoor.platform")

QPointer<QObject> terminationContext;
std::function<void()> terminationHandler;

// Runs on a thread of its own that the system starts for the console event.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        if (terminationContext)
            QMetaObject::invokeMethod(terminationContext, terminationHandler, Qt::QueuedConnection);
        return TRUE;
    default:
        // A logout or shutdown reaches the window as a close request of its own.
        return FALSE;
    }
}

} // namespace

namespace HostPlatform {

void ignoreBrokenPipes()
{}

void ensureRuntimeFolder()
{}

QString keepSessionBusFromStarting()
{
    return {};
}

bool runsAsSuperuser()
{
    // The engine's sandbox runs for administrators on Windows.
    return false;
}

bool onTerminationRequest(QObject* context, std::function<void()> onRequest)
{
    terminationContext = context;
    terminationHandler = std::move(onRequest);
    if (!SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
        qCWarning(lcPlatform) << "Ctrl+C in a console will end the game without its closing "
                                 "steps: error"
                              << GetLastError();
        return false;
    }
    return true;
}

} // namespace HostPlatform
