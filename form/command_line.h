#pragma once

#include <QString>
#include <QStringList>

/// What the command line asks of this run. Read before the application object exists, so that
/// help, the version and mistakes need no display.
struct HostCommandLine
{
    enum class Action
    {
        Play,
        /// The window of the kept versions of the saves, no game.
        ShowSaves,
        /// The saves written into an archive, or brought in from one (savesArchive); no game.
        ExportSaves,
        ImportSaves,
        ShowHelp,
        ShowVersion,
        /// The portable bundle's entry in the user's menu, added or taken away; no game.
        AddToMenu,
        RemoveFromMenu,
        /// A mistake: error says which; the usage goes with it.
        Refuse,
    };

    Action action = Action::Play;
    QString error;
    /// Print every command received and every document sent on standard output.
    bool trace = false;
    /// FlashVars for the movie, as a query string.
    QString movieParameters;
    /// The archive of --export-saves and --import-saves.
    QString savesArchive;
    /// --import-saves only lists what it would do.
    bool dryRun = false;

    /// Reads the arguments (the program's name first). The window system's own options
    /// (-platform NAME, -display NAME, ...) are left to it and pass unread.
    static HostCommandLine parse(const QStringList& arguments);

    /// The text of --help.
    static QString helpText(const QString& programName);
    /// "Quillmoor 1.02.0068": the title and the version as the game shows it.
    static QString versionText();
};

/// A version "1.2.0.68" written as the game shows it: "1.02.0068" (major, minor in two
/// digits, build in four).
QString displayVersion(const QString& version);
