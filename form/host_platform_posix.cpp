#include "form/host_platform.h"

#include <QByteArray>
#include <QDir>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPlatform, "quillmoor.platform")

// The termination signals reach the event loop through this pipe: the handler only writes.
int terminationPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

namespace HostPlatform {

void ignoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void ensureRuntimeFolder()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return;
    const passwd* user = getpwuid(geteuid());
    const QByteArray name = user ? QByteArray(user->pw_name) : QByteArray::number(geteuid());
    const QByteArray folder = QDir::tempPath().toLocal8Bit() + "/runtime-" + name;
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return; // Qt says why when it needs the folder
    qputenv("XDG_RUNTIME_DIR", folder);
}

QString keepSessionBusFromStarting()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return {};
    // A bus that the user's session manager runs listens here; the library finds it by itself.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus = {};
    if (!runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode))
        return {};
    // An address of no known kind: every connection fails at once, and nothing is launched.
    // The engine's processes inherit it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return QStringLiteral("the session has no D-Bus bus; the game starts none and goes without "
                          "one (the screen is kept awake by the idle timer alone)");
}

bool runsAsSuperuser()
{
    return geteuid() == 0;
}

bool onTerminationRequest(QObject* context, std::function<void()> onRequest)
{
    if (terminationPipe[0] < 0 && ::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcPlatform) << "a logout or Ctrl+C will end the game without its closing steps:"
                              << "no pipe for the signals:" << std::strerror(errno);
        return false;
    }
    auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [onRequest = std::move(onRequest)] {
                         char bytes[16];
                         while (::read(terminationPipe[0], bytes, sizeof bytes) > 0) {
                         }
                         onRequest();
                     });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT})
        sigaction(signalNumber, &action, nullptr);
    return true;
}

} // namespace HostPlatform
