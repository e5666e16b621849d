#include "form/command_line.h"

#include "game/game_identity.h"

#include <QCommandLineParser>

namespace {

/// Options of Qt's own that take a value; the application object reads them later.
bool isWindowSystemOptionWithValue(QStringView name)
{
    static const char* const names[] = {
        "platform",     "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
        "qwindowtitle", "qwindowicon",        "session",       "display", "style",
        "stylesheet",   "geometry",           "name",          "title"};
    for (const char* known : names)
        if (name == QLatin1StringView(known))
            return true;
    return false;
}

bool isWindowSystemFlag(QStringView name)
{
    static const char* const names[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    for (const char* known : names)
        if (name == QLatin1StringView(known))
            return true;
    return name.startsWith(u"qmljsdebugger=");
}

/// The arguments without the window system's own options.
QStringList withoutWindowSystemOptions(const QStringList& arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i == 0 || !argument.startsWith(u'-') || argument == u"--") {
            kept.append(argument);
            continue;
        }
        QStringView name = QStringView(argument).mid(argument.startsWith(u"--") ? 2 : 1);
        const qsizetype equals = name.indexOf(u'=');
        const QStringView bare = equals < 0 ? name : name.left(equals);
        if (isWindowSystemOptionWithValue(bare)) {
            if (equals < 0)
                ++i; // its value
            continue;
        }
        if (isWindowSystemFlag(name))
            continue;
        kept.append(argument);
    }
    return kept;
}

} // namespace

HostCommandLine HostCommandLine::parse(const QStringList& arguments)
{
    HostCommandLine result;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption trace(QStringLiteral("trace"));
    const QCommandLineOption vars(QStringLiteral("movie-vars"), QString(), QStringLiteral("query"));
    const QCommandLineOption saves(QStringLiteral("saves"));
    const QCommandLineOption addToMenu(QStringLiteral("add-to-menu"));
    const QCommandLineOption removeFromMenu(QStringLiteral("remove-from-menu"));
    const QCommandLineOption exportSaves(QStringLiteral("export-saves"), QString(),
                                         QStringLiteral("file"));
    const QCommandLineOption importSaves(QStringLiteral("import-saves"), QString(),
                                         QStringLiteral("file"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    parser.addOptions({help, version, trace, vars, saves, addToMenu, removeFromMenu, exportSaves,
                       importSaves, dryRun});

    if (!parser.parse(withoutWindowSystemOptions(arguments))) {
        result.action = Action::Refuse;
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(help)) {
        result.action = Action::ShowHelp;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = Action::ShowVersion;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = Action::Refuse;
        result.error = QStringLiteral("Unexpected argument '%1': the game plays its own movie "
                                      "and takes no file.")
                           .arg(parser.positionalArguments().constFirst());
        return result;
    }
    if (parser.values(vars).size() > 1) {
        result.action = Action::Refuse;
        result.error = QStringLiteral("--movie-vars was given more than once.");
        return result;
    }
    if (parser.isSet(dryRun) && !parser.isSet(importSaves)) {
        result.action = Action::Refuse;
        result.error = QStringLiteral("--dry-run goes with --import-saves.");
        return result;
    }
    for (const QCommandLineOption* option : {&exportSaves, &importSaves}) {
        if (parser.values(*option).size() > 1) {
            result.action = Action::Refuse;
            result.error =
                QStringLiteral("--%1 was given more than once.").arg(option->names().constFirst());
            return result;
        }
    }
    // Each of these does one thing and starts no game.
    const QCommandLineOption* const alone[] = {&saves, &addToMenu, &removeFromMenu, &exportSaves,
                                               &importSaves};
    const QCommandLineOption* chosen = nullptr;
    for (const QCommandLineOption* option : alone) {
        if (!parser.isSet(*option))
            continue;
        if (chosen || parser.isSet(trace) || parser.isSet(vars)) {
            result.action = Action::Refuse;
            result.error = QStringLiteral("--%1 starts no game: it takes no other option.")
                               .arg(option->names().constFirst());
            return result;
        }
        chosen = option;
    }
    if (parser.isSet(addToMenu)) {
        result.action = Action::AddToMenu;
        return result;
    }
    if (parser.isSet(removeFromMenu)) {
        result.action = Action::RemoveFromMenu;
        return result;
    }
    if (parser.isSet(saves)) {
        result.action = Action::ShowSaves;
        return result;
    }
    if (parser.isSet(exportSaves) || parser.isSet(importSaves)) {
        const bool exporting = parser.isSet(exportSaves);
        result.action = exporting ? Action::ExportSaves : Action::ImportSaves;
        result.savesArchive = parser.value(exporting ? exportSaves : importSaves);
        result.dryRun = parser.isSet(dryRun);
        if (result.savesArchive.isEmpty()) {
            result.action = Action::Refuse;
            result.error = QStringLiteral("--%1 needs the archive's file name.")
                               .arg(exporting ? u"export-saves" : u"import-saves");
        }
        return result;
    }
    result.trace = parser.isSet(trace);
    result.movieParameters = parser.value(vars);
    return result;
}

QString HostCommandLine::helpText(const QString& programName)
{
    return QStringLiteral(
               "Usage: %1 [options]\n"
               "Plays Quillmoor.\n"
               "\n"
               "Options:\n"
               "  -h, --help            Show this help and end.\n"
               "  -v, --version         Show the game's version and end.\n"
               "  --trace               Print every command the movie sends and every call the\n"
               "                        host makes on standard output, one line each, and the\n"
               "                        player's own messages on standard error.\n"
               "  --movie-vars <query>  FlashVars for the movie, as a query string (a=1&b=2).\n"
               "  --saves               Show the earlier versions of the saves that the game\n"
               "                        keeps, and bring one back (no game starts).\n"
               "  --export-saves <file> Write every save, with the versions kept of each, into\n"
               "                        one zip archive, to take to another computer or keep.\n"
               "  --import-saves <file> Bring the saves of such an archive in. Each save it\n"
               "                        replaces is kept first: --saves brings it back. Not\n"
               "                        while a game runs.\n"
               "  --dry-run             With --import-saves: list each save of the archive\n"
               "                        beside the one here, and change nothing.\n"
               "  --add-to-menu         The portable game only: put it in your menu, with its\n"
               "                        Saves action and its icons (no game starts).\n"
               "  --remove-from-menu    Take it out of your menu again (no game starts).\n"
               "\n"
               "Exit status of --export-saves and --import-saves: 0 done (or listed), 1 not\n"
               "done (the archive was refused, or a save could not be written; the message\n"
               "says which), 2 a mistake on the command line, 3 a game is running.\n")
        .arg(programName);
}

QString HostCommandLine::versionText()
{
    return QLatin1StringView(Game::Title) + u' ' + displayVersion(QStringLiteral(QLMR_VERSION));
}

QString displayVersion(const QString& version)
{
    const QStringList parts = version.split(u'.');
    if (parts.size() != 4)
        return version;
    // Major, minor in two digits and the build in four; the third number is not shown.
    return QStringLiteral("%1.%2.%3").arg(parts[0]).arg(parts[1], 2, u'0').arg(parts[3], 4, u'0');
}
