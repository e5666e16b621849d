#include "form/command_line.h"

#include <gtest/gtest.h>

namespace {

HostCommandLine parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("quillmoor"));
    return HostCommandLine::parse(arguments);
}

} // namespace

TEST(CommandLine, TheWindowSystemsOptionsPassUnreadWithTheirValues)
{
    const struct
    {
        QStringList arguments;
        bool trace;
        QString vars;
    } cases[] = {
        {{"-platform", "offscreen", "--trace"}, true, {}},
        {{"--platform", "xcb", "--movie-vars", "a=1"}, false, "a=1"},
        {{"-display", ":3", "-style=fusion", "-reverse", "--trace"}, true, {}},
        {{"-qwindowgeometry", "800x600+0+0", "--movie-vars=b=2"}, false, "b=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const HostCommandLine line = parse(c.arguments);
        EXPECT_EQ(line.action, HostCommandLine::Action::Play) << line.error.toStdString();
        EXPECT_EQ(line.trace, c.trace);
        EXPECT_EQ(line.movieParameters, c.vars);
    }
}

TEST(CommandLine, MistakesAreRefusedWithTheReason)
{
    const struct
    {
        QStringList arguments;
        const char* reason;
    } cases[] = {
        {{"game.swf"}, "Unexpected argument 'game.swf'"},
        {{"--trace", "--movie-vars"}, "Missing value after"},
        {{"--movie-vars", "a=1", "--movie-vars", "b=2"}, "more than once"},
        {{"--remote-debugging-port=9222"}, "Unknown option"},
        {{"--saves", "--trace"}, "starts no game"},
        {{"--movie-vars", "a=1", "--saves"}, "starts no game"},
        {{"--add-to-menu", "--trace"}, "starts no game"},
        {{"--add-to-menu", "--remove-from-menu"}, "starts no game"},
        {{"--saves", "--remove-from-menu"}, "starts no game"},
        {{"--export-saves", "a.zip", "--import-saves", "b.zip"}, "starts no game"},
        {{"--import-saves", "a.zip", "--trace"}, "starts no game"},
        {{"--import-saves", "a.zip", "--import-saves", "b.zip"}, "more than once"},
        {{"--export-saves", "a.zip", "--dry-run"}, "--dry-run goes with --import-saves"},
        {{"--dry-run"}, "--dry-run goes with --import-saves"},
        {{"--import-saves"}, "Missing value after"},
        {{"--export-saves="}, "needs the archive's file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const HostCommandLine line = parse(c.arguments);
        EXPECT_EQ(line.action, HostCommandLine::Action::Refuse);
        EXPECT_TRUE(line.error.contains(QLatin1StringView(c.reason))) << line.error.toStdString();
    }
}

TEST(CommandLine, VersionIsShownAsTheGameWritesIt)
{
    EXPECT_EQ(displayVersion(QStringLiteral("1.2.0.68")), QStringLiteral("1.02.0068"));
    EXPECT_EQ(displayVersion(QStringLiteral("3.14.0.1234")), QStringLiteral("3.14.1234"));
    EXPECT_EQ(parse({"--version"}).action, HostCommandLine::Action::ShowVersion);
    EXPECT_EQ(parse({"-h", "--trace"}).action, HostCommandLine::Action::ShowHelp);
    EXPECT_EQ(parse({"--saves"}).action, HostCommandLine::Action::ShowSaves);
    EXPECT_EQ(parse({"-display", ":3", "--saves"}).action, HostCommandLine::Action::ShowSaves);
    EXPECT_EQ(parse({"--add-to-menu"}).action, HostCommandLine::Action::AddToMenu);
    EXPECT_EQ(parse({"--remove-from-menu"}).action, HostCommandLine::Action::RemoveFromMenu);
    EXPECT_TRUE(HostCommandLine::helpText(QStringLiteral("quillmoor")).contains(u"--saves"));
}

TEST(CommandLine, SavesGoIntoAnArchiveAndComeBackFromOne)
{
    const struct
    {
        QStringList arguments;
        HostCommandLine::Action action;
        const char* archive;
        bool dryRun;
    } cases[] = {
        {{"--export-saves", "my saves.zip"},
         HostCommandLine::Action::ExportSaves,
         "my saves.zip",
         false},
        {{"--import-saves=/tmp/a.zip"}, HostCommandLine::Action::ImportSaves, "/tmp/a.zip", false},
        {{"--dry-run", "--import-saves", "a.zip"},
         HostCommandLine::Action::ImportSaves,
         "a.zip",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const HostCommandLine line = parse(c.arguments);
        EXPECT_EQ(line.action, c.action) << line.error.toStdString();
        EXPECT_EQ(line.savesArchive, QString::fromUtf8(c.archive));
        EXPECT_EQ(line.dryRun, c.dryRun);
    }
    const QString help = HostCommandLine::helpText(QStringLiteral("quillmoor"));
    for (const char* option : {"--export-saves <file>", "--import-saves <file>", "--dry-run"})
        EXPECT_TRUE(help.contains(QLatin1StringView(option))) << option;
}
