#include "app_scheme.h"
#include "frm_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <csignal>
#include <unistd.h>

int main(int argc, char* argv[])
{
    processClock();
    // A trace reader that goes away must not take the game with it.
    std::signal(SIGPIPE, SIG_IGN);
    // Chromium refuses to run its sandbox as root; ordinary users keep it.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    AppSchemeHandler::registerScheme();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmoor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmoor"));
    QApplication::setApplicationVersion(QStringLiteral(QLMR_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays Quillmoor."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption traceOption(
        QStringLiteral("trace"),
        QStringLiteral("Print every command the movie sends and every call the host makes."));
    const QCommandLineOption varsOption(
        QStringLiteral("movie-vars"), QStringLiteral("FlashVars for the movie, as a query string."),
        QStringLiteral("query"));
    parser.addOption(traceOption);
    parser.addOption(varsOption);
    parser.process(app);

    HostOptions options;
    options.trace = parser.isSet(traceOption);
    options.movieParameters = parser.value(varsOption);

    // The player's own chatter (the page's console, the engine's start-up report) is for whoever
    // traces a movie; QT_LOGGING_RULES still overrides this.
    if (!options.trace)
        QLoggingCategory::setFilterRules(
            QStringLiteral("quillmoor.player.debug=false\nqt.webenginecontext.info=false"));

    const QString movie = QCoreApplication::applicationDirPath() + QStringLiteral("/QLMR.swf");
    if (!QFileInfo(movie).isFile()) {
        qCritical("The game's movie is missing: %s", qPrintable(movie));
        QMessageBox::critical(
            nullptr, QStringLiteral("Quillmoor"),
            QStringLiteral("The game cannot start: its file QLMR.swf is missing "
                           "from %1.\nPlease install the game again.")
                .arg(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
        return 1;
    }

    frmMain window(options);
    window.Form_Load();
    window.show();
    return QApplication::exec();
}
