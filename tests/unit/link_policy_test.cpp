#include "player/link_policy.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase
{
    const char* url;
    bool allowed;
};

class LinkAddresses : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(LinkAddresses, OnlyTheWebAndMailGoOut)
{
    const AddressCase& c = GetParam();
    const QUrl url(QString::fromUtf8(c.url));
    const LinkPolicy::Verdict verdict = LinkPolicy::checkAddress(url);
    EXPECT_EQ(verdict.allowed, c.allowed) << c.url << ": " << verdict.reason.toStdString();
    EXPECT_EQ(verdict.reason.isEmpty(), c.allowed) << c.url;
    // A fresh policy with a user's click behind the link agrees with the address rules.
    LinkPolicy policy;
    EXPECT_EQ(policy.consider(url, true, 0).allowed, c.allowed) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, LinkAddresses,
    ::testing::Values(
        AddressCase{"https://example.org/", true}, AddressCase{"http://example.org/a?b=c#d", true},
        AddressCase{"HTTPS://EXAMPLE.ORG/", true},
        AddressCase{"mailto:someone@example.org?subject=hi", true},
        AddressCase{"file:///etc/passwd", false}, AddressCase{"file://localhost/home", false},
        AddressCase{"javascript:alert(1)", false}, AddressCase{"JavaScript:alert(1)", false},
        AddressCase{"data:text/html,<script>x</script>", false},
        AddressCase{"blob:qlmr://app/1234", false}, AddressCase{"qlmr://app/player.html", false},
        AddressCase{"about:blank", false}, AddressCase{"ftp://example.org/", false},
        AddressCase{"smb://server/share", false}, AddressCase{"x-scheme-handler:foo", false},
        AddressCase{"https:///no-host", false}, AddressCase{"http:", false},
        AddressCase{"mailto:", false}, AddressCase{"example.org/relative", false},
        AddressCase{"", false}));

// The player's own machine and network, in the spellings a browser reads, are refused; names
// are not resolved, so a public name or address goes out.
struct HostCase
{
    const char* url;
    bool local;
};

class LinkHosts : public ::testing::TestWithParam<HostCase>
{
};

TEST_P(LinkHosts, NothingGoesToThePlayersOwnMachineOrNetwork)
{
    const HostCase& c = GetParam();
    const LinkPolicy::Verdict verdict = LinkPolicy::checkAddress(QUrl(QString::fromUtf8(c.url)));
    EXPECT_EQ(verdict.allowed, !c.local) << c.url << ": " << verdict.reason.toStdString();
    if (c.local)
        EXPECT_TRUE(verdict.reason.contains(QStringLiteral("own machine or network")))
            << verdict.reason.toStdString();
    else
        EXPECT_EQ(verdict.address, QUrl(QString::fromUtf8(c.url))) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LinkHosts,
    ::testing::Values(
        // Loopback, however it is written.
        HostCase{"http://127.0.0.1:631/", true}, HostCase{"http://127.1/", true},
        HostCase{"http://2130706433/", true}, HostCase{"http://0x7f.0.0.1/", true},
        HostCase{"http://0177.0.0.1/", true}, HostCase{"http://0x7f000001/", true},
        HostCase{"http://127.0.0.1./", true}, HostCase{"http://0.0.0.0:8080/", true},
        HostCase{"http://%31%32%37.0.0.1/", true},
        // Full-width letters and digits, which name lookup folds to ASCII.
        HostCase{"http://\uff4c\uff4f\uff43\uff41\uff4c\uff48\uff4f\uff53\uff54/", true},
        HostCase{"http://\uff11\uff12\uff17.0.0.1/", true}, HostCase{"http://localhost/", true},
        HostCase{"https://LOCALHOST:8443/", true}, HostCase{"http://localhost./", true},
        HostCase{"http://printer.localhost/", true}, HostCase{"http://[::1]/", true},
        HostCase{"http://[0:0:0:0:0:0:0:1]/", true}, HostCase{"http://[::]/", true},
        HostCase{"http://[::ffff:127.0.0.1]/", true},
        HostCase{"http://[::ffff:192.168.0.1]/", true},
        // Link-local, private and shared ranges.
        HostCase{"http://169.254.169.254/latest/meta-data/", true},
        HostCase{"http://192.168.1.1/", true}, HostCase{"http://10.0.0.138/", true},
        HostCase{"http://172.16.0.1/", true}, HostCase{"http://172.31.255.255/", true},
        HostCase{"http://100.64.0.1/", true}, HostCase{"http://[fe80::1]/", true},
        HostCase{"http://[fd12:3456::1]/", true}, HostCase{"http://[fc00::1]/", true},
        // Everything else goes out.
        HostCase{"https://example.org/", false}, HostCase{"http://172.32.0.1/", false},
        HostCase{"http://172.15.255.255/", false}, HostCase{"http://100.128.0.1/", false},
        HostCase{"http://1.1.1.1/", false}, HostCase{"http://192.169.0.1/", false},
        HostCase{"http://[2001:db8::1]/", false}, HostCase{"http://[::ffff:8.8.8.8]/", false},
        HostCase{"https://localhost.example.org/", false}, HostCase{"https://mylocalhost/", false},
        HostCase{"http://127.example.org/", false}, HostCase{"http://1.2.3.4.5/", false}));

// Mail links: what the mail program is handed, and which field names the log hears of.
struct MailCase
{
    const char* url;
    const char* opened;
    QStringList dropped;
};

class MailLinks : public ::testing::TestWithParam<MailCase>
{
};

TEST_P(MailLinks, CarryOnlyRecipientsAndMailFields)
{
    const MailCase& c = GetParam();
    const LinkPolicy::Verdict verdict = LinkPolicy::checkAddress(QUrl(QString::fromUtf8(c.url)));
    ASSERT_TRUE(verdict.allowed) << c.url << ": " << verdict.reason.toStdString();
    EXPECT_EQ(verdict.address.toEncoded().toStdString(), c.opened) << c.url;
    EXPECT_EQ(verdict.dropped, c.dropped) << c.url;
    // What is opened is the same link read again: nothing the rules left out comes back.
    EXPECT_EQ(LinkPolicy::checkAddress(verdict.address).dropped, QStringList()) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MailLinks,
    ::testing::Values(
        MailCase{"mailto:someone@example.org?attach=/etc/passwd&subject=hi",
                 "mailto:someone@example.org?subject=hi",
                 {"attach"}},
        MailCase{"mailto:someone@example.org?attach=%2Fetc%2Fpasswd&subject=hi",
                 "mailto:someone@example.org?subject=hi",
                 {"attach"}},
        MailCase{"mailto:a@example.org?ATTACH=x&Attachment=y&%61ttach=z&%41TTACHMENT=w",
                 // The address reads percent-encoded letters as the letters they are.
                 "mailto:a@example.org",
                 {"ATTACH", "Attachment", "attach", "ATTACHMENT"}},
        // A name encoded twice is not a mail field either.
        MailCase{"mailto:a@example.org?%2561ttach=x&body=b",
                 "mailto:a@example.org?body=b",
                 {"%2561ttach"}},
        MailCase{"mailto:a@example.org?subject=Save%20lost&body=Level%203%0D%0Adone&cc=b@"
                 "example.org&BCC=c@example.org&To=d@example.org&In-Reply-To=%3Cid@x%3E",
                 "mailto:a@example.org?subject=Save%20lost&body=Level%203%0D%0Adone&cc=b@"
                 "example.org&BCC=c@example.org&To=d@example.org&In-Reply-To=%3Cid@x%3E",
                 {}},
        MailCase{"mailto:a@example.org,b@example.org", "mailto:a@example.org,b@example.org", {}},
        // As the player sends a link: a form's spaces and pluses, spelled out for mail.
        MailCase{"mailto:a@example.org?subject=Quillmoor+save&body=1%2B1",
                 "mailto:a@example.org?subject=Quillmoor%20save&body=1%2B1",
                 {}},
        MailCase{"mailto:a@example.org?X-Mailer=q&from=me@example.org&subject=s",
                 "mailto:a@example.org?subject=s",
                 {"X-Mailer", "from"}},
        // The subject may say "attach=" in its text: only field names are read.
        MailCase{"mailto:a@example.org?subject=attach%3D%2Fetc%2Fpasswd",
                 "mailto:a@example.org?subject=attach%3D%2Fetc%2Fpasswd",
                 {}},
        MailCase{"mailto:a@example.org?subject=s#attach=x",
                 "mailto:a@example.org?subject=s",
                 {"#attach=x"}}));

TEST(LinkPolicy, NothingWithoutTheUsersClickOrKey)
{
    LinkPolicy policy;
    const QUrl url(QStringLiteral("https://example.org/"));
    for (qint64 now : {0, 5'000, 120'000})
        EXPECT_FALSE(policy.consider(url, false, now).allowed) << now;
    // Refusals do not use up the rate: the first link a person asks for still opens.
    EXPECT_TRUE(policy.consider(url, true, 120'000).allowed);
}

TEST(LinkPolicy, TooLongIsRefused)
{
    const QString path(LinkPolicy::maximumLength, QLatin1Char('a'));
    EXPECT_FALSE(
        LinkPolicy::checkAddress(QUrl(QStringLiteral("https://example.org/") + path)).allowed);
    EXPECT_TRUE(
        LinkPolicy::checkAddress(QUrl(QStringLiteral("https://example.org/") + path.left(1000)))
            .allowed);
}

// Each row: when a person asks for a link (ms), and whether it opens.
struct Step
{
    qint64 at;
    bool opens;
};

void play(const std::vector<Step>& steps)
{
    LinkPolicy policy;
    const QUrl url(QStringLiteral("https://example.org/"));
    for (const Step& step : steps) {
        const LinkPolicy::Verdict verdict = policy.consider(url, true, step.at);
        EXPECT_EQ(verdict.allowed, step.opens) << "at " << step.at << " ms";
        EXPECT_EQ(verdict.reason.isEmpty(), step.opens) << "at " << step.at << " ms";
    }
}

TEST(LinkPolicy, OneLinkASecond)
{
    // A double click, or a key held down with the engine granting a gesture on each repeat.
    play({{10'000, true},
          {10'001, false},
          {10'500, false},
          {10'999, false},
          {11'000, true},
          {11'030, false},
          {12'100, true}});
}

TEST(LinkPolicy, FiveLinksAMinute)
{
    play({{0, true},
          {1'000, true},
          {2'000, true},
          {3'000, true},
          {4'000, true},
          {5'000, false},
          {30'000, false},
          {59'999, false},
          // The first has left the window: one more, and only one.
          {60'000, true},
          {60'500, false},
          {61'000, true},
          {61'500, false}});
}

} // namespace
