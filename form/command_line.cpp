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
    parser.addOptions({help, version, trace, vars, saves, addToMenu, removeFromMenu});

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
    // Each of these does one thing and starts no game.
    const QCommandLineOption* const alone[] = {&saves, &addToMenu, &removeFromMenu};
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
               "  --add-to-menu         The portable game only: put it in your menu, with its\n"
               "                        Saves action and its icons (no game starts).\n"
               "  --remove-from-menu    Take it out of your menu again (no game starts).\n")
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
