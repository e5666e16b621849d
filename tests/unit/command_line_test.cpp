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
