#include "guard/guard_client.h"
#include "guard/guard_ledger.h"
#include "guard/screen_saver_value.h"
#include "guard/setting_kinds.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Kind = GuardMessage::Kind;

const std::string Long(201, 'x');

TEST(GuardLine, ClaimsAndReleasesTravelIntact)
{
    const std::vector<GuardMessage> messages = {
        {Kind::Claim, "mode:DUMMY0", "453", "460"},
        {Kind::Claim, "saver", "321,17", "0,17"},
        {Kind::Release, "mode:HDMI-1", "", ""},
        {Kind::Claim, "mode:" + std::string(195, 'o'), "1", std::string(200, '9')},
    };
    for (const GuardMessage& message : messages) {
        const std::string line = formatGuardLine(message);
        SCOPED_TRACE(line);
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\n');
        std::string reason;
        const auto parsed =
            parseGuardLine(std::string_view(line).substr(0, line.size() - 1), reason);
        ASSERT_TRUE(parsed) << reason;
        EXPECT_EQ(*parsed, message);
    }
}

TEST(GuardLine, FieldsThatCannotTravelAreNotFormatted)
{
    const std::vector<GuardMessage> messages = {
        {Kind::Claim, "", "1", "2"},
        {Kind::Claim, "mode:A", "", "2"},
        {Kind::Claim, "mode:A", "1", "two 2"},
        {Kind::Claim, "mode:A", "1\n", "2"},
        {Kind::Release, "mode A", "", ""},
        {Kind::Claim, "mode:A", Long, "2"},
        {Kind::Claim, "mode:\xc3\xa9", "1", "2"},
    };
    for (const GuardMessage& message : messages)
        EXPECT_EQ(formatGuardLine(message), "") << message.setting << "|" << message.restore;
}

TEST(GuardLine, AnythingElseIsRefusedWithAReason)
{
    const std::vector<std::string> lines = {
        "",
        "claim",
        "claim mode:A 1",
        "claim mode:A 1 2 3",
        "claim mode:A  2 3",
        "release",
        "release mode:A 1",
        "restore mode:A 1 2",
        "CLAIM mode:A 1 2",
        " claim mode:A 1 2",
        "claim mode:A 1 2 ",
        "claim mode:A\t1 2",
        "claim mode:A 1 " + Long,
        "claim mode:\xff 1 2",
    };
    for (const std::string& line : lines) {
        std::string reason;
        EXPECT_FALSE(parseGuardLine(line, reason)) << line;
        EXPECT_FALSE(reason.empty()) << line;
    }
}

TEST(GuardLineBuffer, LinesAreCutWhereverTheBytesArriveAndOverlongOnesDropped)
{
    struct Case
    {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
        int overlong;
    };
    const std::string huge(700, 'y');
    const std::vector<Case> cases = {
        {{"release a\n"}, {"release a"}, 0},
        {{"rel", "ease a\nrelease", " b\n"}, {"release a", "release b"}, 0},
        {{"release a\nrelease b\nrelease c"}, {"release a", "release b"}, 0},
        {{"\n\n"}, {"", ""}, 0},
        {{huge + "\nrelease a\n"}, {"release a"}, 1},
        {{huge.substr(0, 400), huge.substr(400), "\nrelease a\n"}, {"release a"}, 1},
        {{huge, huge, "\n", huge, "\nrelease z\n"}, {"release z"}, 2},
    };
    for (const Case& c : cases) {
        GuardLineBuffer buffer;
        std::vector<std::string> lines;
        int overlong = 0;
        for (const std::string& chunk : c.chunks) {
            buffer.feed(
                chunk, [&](std::string_view line) { lines.emplace_back(line); },
                [&] { ++overlong; });
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(overlong, c.overlong);
    }
}

TEST(GuardLedger, TheUsersValueIsTheOneBeforeTheHostsFirstChange)
{
    GuardLedger ledger;
    ledger.apply({Kind::Claim, "mode:A", "1280x1024", "1024x768"});
    // Entering fullscreen again from the game mode itself claims the game mode as the user's;
    // the guard keeps the first.
    ledger.apply({Kind::Claim, "mode:A", "1024x768", "800x600"});
    ledger.apply({Kind::Claim, "saver", "321,17", "0,17"});
    EXPECT_EQ(ledger.claims().at("mode:A"), (GuardClaim{"1280x1024", "800x600"}));
    EXPECT_EQ(ledger.claims().size(), 2u);

    ledger.apply({Kind::Release, "mode:A", "", ""});
    ledger.apply({Kind::Release, "never-claimed", "", ""});
    EXPECT_EQ(ledger.claims().count("mode:A"), 0u);
    EXPECT_EQ(ledger.claims().size(), 1u);

    // After a hand-back the next change starts a new claim.
    ledger.apply({Kind::Claim, "mode:A", "1920x1080", "1024x768"});
    EXPECT_EQ(ledger.claims().at("mode:A"), (GuardClaim{"1920x1080", "1024x768"}));
}

TEST(GuardLedger, OnlySettingsThatStillShowTheHostsValueAreRestored)
{
    GuardLedger ledger;
    ledger.apply({Kind::Claim, "mode:still-the-hosts", "user", "host"});
    ledger.apply({Kind::Claim, "mode:changed-by-user", "user", "host"});
    ledger.apply({Kind::Claim, "mode:unreadable", "user", "host"});
    ledger.apply({Kind::Claim, "saver", "321,17", "0,17"});
    ledger.apply({Kind::Claim, "mode:already-back", "same", "same"});
    const std::map<std::string, std::optional<std::string>> now = {
        {"mode:still-the-hosts", "host"},  {"mode:changed-by-user", "other"},
        {"mode:unreadable", std::nullopt}, {"saver", "0,17"},
        {"mode:already-back", "same"},
    };
    std::vector<std::string> skipped;
    const std::vector<Restoration> due = dueRestorations(
        ledger, [&](const std::string& setting) { return now.at(setting); }, &skipped);
    EXPECT_EQ(due,
              (std::vector<Restoration>{{"mode:still-the-hosts", "user"}, {"saver", "321,17"}}));
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_NE(skipped[0].find("mode:changed-by-user shows other"), std::string::npos);
    EXPECT_NE(skipped[1].find("mode:unreadable cannot be read"), std::string::npos);
}

TEST(ScreenSaverValue, TokensAreFourDecimalsAndNothingElse)
{
    const struct
    {
        std::string_view token;
        std::optional<ScreenSaverValue> value;
    } cases[] = {
        {"321,17,1,1", ScreenSaverValue{321, 17, 1, 1}},
        {"0,600,2,2", ScreenSaverValue{0, 600, 2, 2}},
        {"-1,-1,0,0", ScreenSaverValue{-1, -1, 0, 0}},
        {"2147483647,0,0,0", ScreenSaverValue{2147483647, 0, 0, 0}},
        {"321,17,1", std::nullopt},
        {"321,17,1,1,", std::nullopt},
        {"321,17,1,1,0", std::nullopt},
        {",17,1,1", std::nullopt},
        {"321;17;1;1", std::nullopt},
        {"+321,17,1,1", std::nullopt},
        {"321,17,1,x", std::nullopt},
        {"2147483648,0,0,0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.token));
        EXPECT_EQ(ScreenSaverValue::parse(c.token), c.value);
        if (c.value) {
            EXPECT_EQ(c.value->token(), c.token);
        }
    }
}

TEST(GuardLedger, TheScreenSaverComesBackOnlyWhileTheServerShowsTheHostsSetting)
{
    // The host claims the user's saver before switching it off: same interval, timeout 0.
    const ScreenSaverValue user{321, 17, 1, 1};
    const ScreenSaverValue off{0, 17, 1, 1};
    const struct
    {
        const char* what;
        std::optional<std::string> now;
        bool restored;
    } cases[] = {
        {"still off as the host left it", off.token(), true},
        {"switched on again by the user", ScreenSaverValue{600, 17, 1, 1}.token(), false},
        {"the user kept it off with another interval", ScreenSaverValue{0, 5, 1, 1}.token(), false},
        {"the user's own value already back", user.token(), false},
        {"the server is gone", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuardLedger ledger;
        ledger.apply({Kind::Claim, "screensaver::7", user.token(), off.token()});
        std::vector<std::string> skipped;
        const auto now = [&](const std::string&) { return c.now; };
        const std::vector<Restoration> due = dueRestorations(ledger, now, &skipped);
        if (c.restored) {
            EXPECT_EQ(due, (std::vector<Restoration>{{"screensaver::7", "321,17,1,1"}}));
            EXPECT_TRUE(skipped.empty());
        } else {
            EXPECT_TRUE(due.empty());
            EXPECT_EQ(skipped.size(), 1u);
        }
    }
}

/// The guard's two kinds, each noting in `heard` what reached it.
SettingKinds recordingKinds(std::vector<std::string>& heard)
{
    std::vector<SettingKind> kinds;
    for (const std::string prefix : {"mode:", "screensaver:"}) {
        kinds.push_back(
            {prefix,
             [&heard, prefix](const std::string& name) {
                 heard.push_back(prefix + " read " + name);
                 return std::optional<std::string>("1");
             },
             [&heard, prefix](const std::string& name, const std::string& value, std::string&) {
                 heard.push_back(prefix + " write " + name + " " + value);
                 return true;
             }});
    }
    return SettingKinds(std::move(kinds));
}

TEST(SettingKinds, ASettingGoesToTheKindWhosePrefixItHasWithTheNameAfterIt)
{
    const struct
    {
        std::string setting;
        // Empty: no kind takes the setting.
        std::string kind;
        std::string name;
    } cases[] = {
        {"mode:DUMMY0", "mode:", "DUMMY0"},
        {"screensaver::0", "screensaver:", ":0"},
        {"mode:mode:A", "mode:", "mode:A"},
        {"screensaver:mode:A", "screensaver:", "mode:A"},
        {"mode:", "", ""},
        {"screensaver:", "", ""},
        {"mode", "", ""},
        {"MODE:DUMMY0", "", ""},
        {"saver::0", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        std::vector<std::string> heard;
        const SettingKinds kinds = recordingKinds(heard);
        std::string reason;
        const std::optional<std::string> read = kinds.read(c.setting);
        const bool written = kinds.write(c.setting, "7", reason);
        if (!c.kind.empty()) {
            EXPECT_EQ(read, "1");
            EXPECT_TRUE(written);
            EXPECT_EQ(heard, (std::vector<std::string>{c.kind + " read " + c.name,
                                                       c.kind + " write " + c.name + " 7"}));
        } else {
            EXPECT_EQ(read, std::nullopt);
            EXPECT_FALSE(written);
            EXPECT_FALSE(reason.empty());
            EXPECT_TRUE(heard.empty());
        }
    }
}

TEST(SettingKinds, WhatAKindCannotReadOrWriteIsReportedAsItSaysSo)
{
    const SettingKinds kinds({{"mode:", [](const std::string&) { return std::nullopt; },
                               [](const std::string&, const std::string&, std::string& reason) {
                                   reason = "refused by the server";
                                   return false;
                               }}});
    std::string reason;
    EXPECT_EQ(kinds.read("mode:DUMMY0"), std::nullopt);
    EXPECT_FALSE(kinds.write("mode:DUMMY0", "7", reason));
    EXPECT_EQ(reason, "refused by the server");
}

TEST(SettingKinds, AModeIsItsIdInDecimalAndNothingElse)
{
    const struct
    {
        std::string_view value;
        std::optional<std::uint64_t> mode;
    } cases[] = {
        {"453", 453},
        {"0", 0},
        {"18446744073709551615", 18446744073709551615u},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x1d", std::nullopt},
        {"1024x768", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value));
        EXPECT_EQ(parseModeId(c.value), c.mode);
    }
}

// The client against a stand-in guard, a shell that writes what it hears and who it is.
class GuardClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qlmr-guard-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    GuardClient client(const std::string& script)
    {
        return GuardClient("/bin/sh", {"-c", script, "guard", folder.string()},
                           [this](const std::string& line) { logged.push_back(line); });
    }

    /// The file's text once the stand-in has closed it ("done" appears), or "" after a while.
    std::string finished(const std::string& name)
    {
        for (int i = 0; i < 500; ++i) {
            if (std::filesystem::exists(folder / "done")) {
                std::ifstream file(folder / name);
                std::stringstream text;
                text << file.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }

    std::filesystem::path folder;
    std::vector<std::string> logged;
};

TEST_F(GuardClientTest, TheGuardHearsEveryLineAndTheEndOfTheHost)
{
    {
        GuardClient guard = client("cat > \"$1/heard\"; touch \"$1/done\"");
        EXPECT_TRUE(guard.claim("mode:DUMMY0", "453", "460"));
        EXPECT_TRUE(guard.claim("mode:DUMMY0", "460", "470"));
        EXPECT_TRUE(guard.release("mode:DUMMY0"));
        // Refused before anything reaches the guard.
        EXPECT_FALSE(guard.claim("saver", "321 17", "0"));
    }
    EXPECT_EQ(finished("heard"),
              "claim mode:DUMMY0 453 460\nclaim mode:DUMMY0 460 470\nrelease mode:DUMMY0\n");
    EXPECT_EQ(logged.size(), 1u);
}

TEST_F(GuardClientTest, TheGuardLeadsItsOwnSessionAndIsNotTheHostsChild)
{
    {
        GuardClient guard = client("ps -o sid= -o ppid= -p $$ > \"$1/who\"; echo $$ >> \"$1/who\";"
                                   " cat > /dev/null; touch \"$1/done\"");
        ASSERT_TRUE(guard.claim("mode:A", "1", "2"));
    }
    std::istringstream who(finished("who"));
    long session = 0;
    long parent = 0;
    long self = 0;
    who >> session >> parent >> self;
    ASSERT_NE(self, 0) << who.str();
    EXPECT_EQ(session, self);
    EXPECT_NE(parent, static_cast<long>(getpid()));
    EXPECT_NE(getsid(0), session);
}

TEST_F(GuardClientTest, OtherChildrenOfTheHostDoNotKeepThePipeOpen)
{
    pid_t sleeper = 0;
    {
        GuardClient guard = client("cat > /dev/null; touch \"$1/done\"");
        ASSERT_TRUE(guard.claim("mode:A", "1", "2"));
        // A child started afterwards, as the web engine's processes are.
        char sleep[] = "sleep";
        char seconds[] = "30";
        char* argv[] = {sleep, seconds, nullptr};
        ASSERT_EQ(posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ), 0);
    }
    const bool sawEnd = !finished("done").empty() || std::filesystem::exists(folder / "done");
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    EXPECT_TRUE(sawEnd) << "the guard did not see the end while another child lived";
}

TEST_F(GuardClientTest, AGuardThatCannotStartIsReportedAndNotRetried)
{
    GuardClient guard(folder / "no-such-guard", {},
                      [this](const std::string& line) { logged.push_back(line); });
    EXPECT_FALSE(guard.claim("mode:A", "1", "2"));
    EXPECT_FALSE(guard.release("mode:A"));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("cannot be run"), std::string::npos) << logged[0];
}

TEST_F(GuardClientTest, AGuardThatEndsEarlyIsReportedOnTheNextMessage)
{
    GuardClient guard = client("touch \"$1/done\"");
    EXPECT_TRUE(guard.claim("mode:A", "1", "2") || !logged.empty());
    finished("done");
    // The stand-in ends right after its last step; once it surely has, nothing reads the line.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    guard.claim("mode:A", "1", "3");
    EXPECT_FALSE(guard.release("mode:A"));
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged[0].find("the guard is gone"), std::string::npos) << logged[0];
}

} // namespace
