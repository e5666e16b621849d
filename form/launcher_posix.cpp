// The program the player starts. A game that already runs is brought to the front from here,
// before the libraries of the player's engine are loaded at all: the whole game is a separate
// program next to this one, quillmoor-host, which this one becomes otherwise.

#include "form/command_line.h"
#include "form/host_platform.h"
#include "shell/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool play = HostCommandLine::parse(arguments).action == HostCommandLine::Action::Play;
    QString host;
    {
        int appArgc = 1;
        QCoreApplication app(appArgc, argv);
        host = QCoreApplication::applicationDirPath() + QStringLiteral("/quillmoor-host");
        if (play) {
            HostPlatform::ensureRuntimeFolder();
            SingleInstance instance(SingleInstance::defaultFolder());
            if (instance.askRunningGameToRaise())
                return 0;
        }
    }
    // The game keeps this process, its name and its arguments.
    const QByteArray path = QFile::encodeName(host);
    ::execv(path.constData(), argv);
    std::fprintf(stderr, "%s: cannot start %s: %s\n", argc > 0 ? argv[0] : "quillmoor",
                 path.constData(), std::strerror(errno));
    return 127;
}
