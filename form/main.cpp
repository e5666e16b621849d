#include "form/app_icon.h"
#include "form/command_line.h"
#include "form/host_platform.h"
#include "form/main_window.h"
#include "form/message_overlay.h"
#include "form/saves_transfer.h"
#include "form/saves_window.h"
#include "player/app_scheme.h"
#ifndef Q_OS_WIN
#include "form/wayland_seat.h"
#endif
#include "game/game_identity.h"
#include "session/gaming_mode.h"
#include "shell/data_folder.h"
#include "shell/diagnostics_log.h"
#include "shell/menu_entry.h"
#include "shell/portable_bundle.h"
#include "shell/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcStart, "quillmoor.form")

QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

/// Switches for the web engine under the player. The game never needs the network, so the
/// engine is cut off from it as a whole rather than path by path: every connection is sent to
/// a proxy that does not exist (loopback addresses included, which the engine otherwise lets
/// bypass a proxy), WebRTC may use nothing but that proxy (no UDP of its own), and the resolver
/// answers no name, so no DNS or mDNS query leaves. Chromium refuses to run its sandbox as root;
/// ordinary users keep it. The engine's own error lines are for whoever traces a movie.
QList<QByteArray> engineSwitches(bool trace)
{
    QList<QByteArray> switches{
        "--proxy-server=socks5://127.0.0.1:1",
        "--proxy-bypass-list=<-loopback>",
        "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
        "--host-resolver-rules=MAP * ~NOTFOUND",
        "--disable-quic",
        // The player's code is one large WebAssembly module of which a game calls a small part:
        // compiled function by function when first called, it starts sooner and takes less
        // memory than compiled whole before the first frame. The engine recompiles a function
        // with its optimizing compiler once it has run a while; by its own measure that comes
        // early, and the player's start-up ran much of its code just long enough to be
        // recompiled in the background, work and memory the start then waited behind. At 64
        // times that measure only the code a game keeps running is optimized.
        "--js-flags=--wasm-lazy-compilation --wasm-tiering-budget=115200000",
    };
    if (HostPlatform::runsAsSuperuser() &&
        !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        switches.append("--no-sandbox");
    if (!trace)
        switches.append("--log-level=3");
    return switches;
}

/// What the installation must hold before the player can start; empty when it is whole.
QString installationFault(const QString& applicationFolder)
{
    const QFileInfo movie(applicationFolder + u'/' + QLatin1StringView(Game::MovieFile));
    if (!movie.isFile() || !movie.isReadable())
        return QStringLiteral("The game cannot start: its file QLMR.swf is missing from %1 or "
                              "cannot be read.\nPlease install the game again.")
            .arg(QDir::toNativeSeparators(applicationFolder));
    const QString playerFolder = applicationFolder + QStringLiteral("/ruffle");
    const QFileInfo playerCode(playerFolder + QStringLiteral("/ruffle.js"));
    if (!playerCode.isFile() || !playerCode.isReadable())
        return QStringLiteral("The game cannot start: the files of its player are missing from "
                              "%1 or cannot be read.\nPlease install the game again.")
            .arg(QDir::toNativeSeparators(playerFolder));
    return {};
}

/// The window of the kept versions of the saves, with no game and no player's engine.
int showSaves(int argc, char* argv[])
{
    HostPlatform::ensureRuntimeFolder();
    HostPlatform::keepSessionBusFromStarting();
    QApplication app(argc, argv);
    applyApplicationIcon();
    QApplication::setApplicationName(QStringLiteral("quillmoor"));
    QApplication::setApplicationVersion(QStringLiteral(QLMR_VERSION));
    const QString folder = dataFolderPath(QString::fromUtf8(Game::Title));
    // What cannot be read or brought back is said in the game's own log.
    DiagnosticsLog::install(folder);
    SingleInstance instance(SingleInstance::defaultFolder());
    SavesWindow window(folder, instance);
    window.show();
    const int status = QApplication::exec();
    DiagnosticsLog::flushRepeats();
    return status;
}

/// --export-saves and --import-saves: no display, no game; what the storage logs goes to the
/// game's log, what the player reads to the terminal.
int transferSaves(const HostCommandLine& commandLine, int argc, char* argv[])
{
    HostPlatform::ensureRuntimeFolder();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmoor"));
    const QString folder = dataFolderPath(QString::fromUtf8(Game::Title));
    QLoggingCategory::setFilterRules(
        QStringLiteral("quillmoor.*.info=false\nquillmoor.*.debug=false"));
    DiagnosticsLog::install(folder);
    QTextStream out(stdout);
    QTextStream err(stderr);
    int status = 0;
    if (commandLine.action == HostCommandLine::Action::ExportSaves) {
        status = SavesTransfer::exportSaves(folder, commandLine.savesArchive, out, err);
    } else {
        SingleInstance instance(SingleInstance::defaultFolder());
        status = SavesTransfer::importSaves(folder, commandLine.savesArchive, commandLine.dryRun,
                                            instance, out, err);
    }
    out.flush();
    err.flush();
    DiagnosticsLog::flushRepeats();
    return status;
}

/// --add-to-menu and --remove-from-menu: only a portable bundle has an entry of its own to put
/// in the menu; a package's is installed with it.
int changeMenu(HostCommandLine::Action action, const QString& programName)
{
    const QString folder = PortableBundle::programFolder();
    if (!PortableBundle::name(folder)) {
        std::fprintf(stderr,
                     "%s: only the portable game (the folder unpacked from the download) adds "
                     "itself to the menu; an installed package has its menu entry already.\n",
                     qPrintable(programName));
        return 1;
    }
    const MenuEntry::Outcome outcome =
        action == HostCommandLine::Action::AddToMenu
            ? MenuEntry::add(folder, folder + QStringLiteral("/quillmoor"),
                             MenuEntry::userDataFolder())
            : MenuEntry::remove(MenuEntry::userDataFolder());
    std::fprintf(outcome.done ? stdout : stderr, "%s\n", qPrintable(outcome.message));
    return outcome.done ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    processClock();
    HostPlatform::ignoreBrokenPipes();

    // Help, the version and mistakes are answered before anything needs a display.
    const QStringList arguments = argumentList(argc, argv);
    const HostCommandLine commandLine = HostCommandLine::parse(arguments);
    const QString programName =
        arguments.isEmpty() ? QStringLiteral("quillmoor") : QFileInfo(arguments[0]).fileName();
    switch (commandLine.action) {
    case HostCommandLine::Action::ShowHelp:
        std::fputs(qPrintable(HostCommandLine::helpText(programName)), stdout);
        return 0;
    case HostCommandLine::Action::ShowVersion:
        std::printf("%s\n", qPrintable(HostCommandLine::versionText()));
        if (const auto bundle = PortableBundle::name(PortableBundle::programFolder()))
            std::printf("Portable bundle %s, with its own Qt %s\n", qPrintable(*bundle),
                        qVersion());
        return 0;
    case HostCommandLine::Action::AddToMenu:
    case HostCommandLine::Action::RemoveFromMenu:
        return changeMenu(commandLine.action, programName);
    case HostCommandLine::Action::Refuse:
        std::fprintf(stderr, "%s: %s\n\n%s", qPrintable(programName), qPrintable(commandLine.error),
                     qPrintable(HostCommandLine::helpText(programName)));
        return 2;
    case HostCommandLine::Action::ShowSaves:
        return showSaves(argc, argv);
    case HostCommandLine::Action::ExportSaves:
    case HostCommandLine::Action::ImportSaves:
        return transferSaves(commandLine, argc, argv);
    case HostCommandLine::Action::Play:
        break;
    }

    HostPlatform::ensureRuntimeFolder();
    const QString busNote = HostPlatform::keepSessionBusFromStarting();
    // The player's view is drawn by Qt Quick. With its OpenGL renderer the view has the window's
    // native window made again once it is shown, and the new one loses the fullscreen state the
    // start gave it (the game then shows unscaled in a corner). The software renderer keeps the
    // window, and is the one measured and tested; QT_QUICK_BACKEND still chooses another.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // An ordinary run prints only what a player can act on. The player's chatter (the page's
    // console) and the host's step-by-step notes are for whoever traces a movie; the engine's
    // start-up report is for nobody. QT_LOGGING_RULES still overrides this.
    QLoggingCategory::setFilterRules(commandLine.trace
                                         ? QStringLiteral("qt.webenginecontext.info=false")
                                         : QStringLiteral("quillmoor.page=false\n"
                                                          "quillmoor.*.debug=false\n"
                                                          "qt.webenginecontext.info=false"));
    AppSchemeHandler::registerScheme();
#ifndef Q_OS_WIN
    const std::string seatNote = prepareForSeatlessWayland();
#else
    const std::string seatNote;
#endif

    // The engine takes its switches from the application's arguments after this marker, unless
    // QTWEBENGINE_CHROMIUM_FLAGS is set, which would replace them all: its switches move to
    // the arguments too, before ours, so that ours always hold. The arguments must live as
    // long as the application object.
    std::vector<QByteArray> storage(argv, argv + argc);
    storage.emplace_back("--webEngineArgs");
    for (const QByteArray& flag : qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' '))
        if (!flag.isEmpty())
            storage.push_back(flag);
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const QByteArray& engineSwitch : engineSwitches(commandLine.trace))
        storage.push_back(engineSwitch);
    // Steam's overlay in every process of the engine, gamescope around the window.
    const GamingMode gaming = GamingMode::fromEnvironment();
    for (const std::string& engineSwitch : gaming.engineSwitches())
        storage.emplace_back(engineSwitch.c_str());
    std::vector<char*> engineArgv;
    for (QByteArray& argument : storage)
        engineArgv.push_back(argument.data());
    engineArgv.push_back(nullptr);
    int engineArgc = static_cast<int>(storage.size());
    QApplication app(engineArgc, engineArgv.data());
    applyApplicationIcon();
    QApplication::setApplicationName(QStringLiteral("quillmoor"));
    // No display name: Qt would add it to every window's caption ("Resolution Issue —
    // Quillmoor"), and the captions are the game's own.
    QApplication::setApplicationVersion(QStringLiteral(QLMR_VERSION));
    // gamescope shows one window at a time: every message, the start's included, goes inside
    // a window of the game's.
    MessageOverlay::setInsideWindow(gaming.gamescope);

    const QString fault = installationFault(QCoreApplication::applicationDirPath());
    if (!fault.isEmpty()) {
        showFatalMessage(fault);
        return 1;
    }

    HostOptions options;
    options.trace = commandLine.trace;
    options.movieParameters = commandLine.movieParameters;
    // The start asks it whether another game runs, before the player's engine starts or the
    // data folder is touched.
    SingleInstance instance(SingleInstance::defaultFolder());
    MainWindow window(options, instance);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
        // Out of the taskbar first: coming back from minimized takes fullscreen up again.
        if (window.windowState() & Qt::WindowMinimized)
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    switch (window.start()) {
    case GameSession::StartResult::Running:
        break;
    case GameSession::StartResult::AnotherInstance:
        return 0;
    case GameSession::StartResult::PortraitDisplay:
        return 1;
    }
    window.show();
    // Said once the start has opened the game's log.
    if (!seatNote.empty())
        QTimer::singleShot(0, [&seatNote] { qCWarning(lcStart).noquote() << seatNote.c_str(); });
    if (!busNote.isEmpty())
        QTimer::singleShot(0, [&busNote] { qCDebug(lcStart).noquote() << busNote; });
    if (gaming.steamOverlay)
        QTimer::singleShot(0, [] {
            qCDebug(lcStart) << "Steam's overlay is preloaded: the engine's GPU runs without its "
                                "sandbox";
        });
    const int status = QApplication::exec();
    DiagnosticsLog::flushRepeats();
    return status;
}
