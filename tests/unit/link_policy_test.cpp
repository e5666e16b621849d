#include "form/link_policy.h"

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
