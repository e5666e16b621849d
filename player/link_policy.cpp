#include "player/link_policy.h"

#include <QHostAddress>
#include <QStringView>
#include <array>
#include <optional>
#include <utility>

namespace {

LinkPolicy::Verdict refuse(QString reason)
{
    return {false, std::move(reason), {}, {}};
}

/// One part of an IPv4 address as a browser reads it: decimal, octal with a leading 0,
/// hexadecimal with 0x. Values beyond 32 bits are capped, which keeps them out of range.
std::optional<quint64> ipv4Part(QStringView part)
{
    int radix = 10;
    if (part.size() >= 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
        radix = 16;
        part = part.mid(2);
        if (part.isEmpty())
            return 0;
    } else if (part.size() >= 2 && part[0] == u'0') {
        radix = 8;
        part = part.mid(1);
    }
    if (part.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : part) {
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - u'0'
                          : (c >= u'a' && c <= u'f')       ? c.unicode() - u'a' + 10
                          : (c >= u'A' && c <= u'F')       ? c.unicode() - u'A' + 10
                                                           : radix;
        if (digit >= radix)
            return std::nullopt;
        value = std::min<quint64>(value * radix + digit, quint64{1} << 40);
    }
    return value;
}

/// The host as an IPv4 address, in every form a browser accepts for one ("127.1",
/// "2130706433", "0x7f.0.0.1", "0177.0.0.1", a final dot); nothing when it is a name.
std::optional<quint32> ipv4Address(QString host)
{
    if (host.endsWith(u'.'))
        host.chop(1);
    const QStringList parts = host.split(u'.');
    if (parts.isEmpty() || parts.size() > 4)
        return std::nullopt;
    std::array<quint64, 4> numbers{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<quint64> number = ipv4Part(parts[i]);
        if (!number)
            return std::nullopt;
        numbers[static_cast<std::size_t>(i)] = *number;
    }
    const auto count = static_cast<std::size_t>(parts.size());
    quint64 address = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
        address |= numbers[i] << (8 * (3 - i));
    }
    const quint64 last = numbers[count - 1];
    if (last >= (quint64{1} << (8 * (5 - count))))
        return std::nullopt;
    return static_cast<quint32>(address | last);
}

bool isLocalIpv4(quint32 address)
{
    struct Range
    {
        quint32 base;
        int bits;
    };
    // This network (0.0.0.0 reaches the machine itself), private (10/8, 172.16/12,
    // 192.168/16), shared (100.64/10: carrier NAT and overlay networks), loopback, link-local.
    static constexpr std::array<Range, 7> ranges{{{0x00000000, 8},
                                                  {0x0a000000, 8},
                                                  {0x64400000, 10},
                                                  {0x7f000000, 8},
                                                  {0xa9fe0000, 16},
                                                  {0xac100000, 12},
                                                  {0xc0a80000, 16}}};
    for (const Range& range : ranges) {
        const quint32 mask = ~quint32{0} << (32 - range.bits);
        if ((address & mask) == range.base)
            return true;
    }
    return false;
}

bool isLocalIpv6(const QHostAddress& address)
{
    // An IPv4 address mapped into IPv6 (::ffff:a.b.c.d) is that IPv4 address.
    bool mapped = false;
    if (const quint32 ipv4 = address.toIPv4Address(&mapped); mapped)
        return isLocalIpv4(ipv4);
    return address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv6) ||
           address.isLinkLocal() || address.isSiteLocal() || address.isUniqueLocalUnicast();
}

} // namespace

bool LinkPolicy::isLocalHost(const QString& rawHost)
{
    QString host = rawHost.toLower();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    if (host.contains(u':')) {
        QHostAddress address;
        // An address that does not parse is not one a browser could reach either.
        return address.setAddress(host) && isLocalIpv6(address);
    }
    while (host.endsWith(u'.'))
        host.chop(1);
    if (host == u"localhost" || host.endsWith(u".localhost"))
        return true;
    const std::optional<quint32> ipv4 = ipv4Address(host);
    return ipv4 && isLocalIpv4(*ipv4);
}

QUrl LinkPolicy::keepMailFields(const QUrl& url, QStringList& dropped)
{
    static const QStringList kept{QStringLiteral("to"),   QStringLiteral("cc"),
                                  QStringLiteral("bcc"),  QStringLiteral("subject"),
                                  QStringLiteral("body"), QStringLiteral("in-reply-to")};
    QUrl result = url;
    if (url.hasFragment()) {
        dropped << QStringLiteral("#") + url.fragment(QUrl::FullyEncoded);
        result.setFragment(QString());
    }
    if (!url.hasQuery())
        return result;
    QStringList fields;
    for (const QString& field : url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts)) {
        const QString name = field.section(u'=', 0, 0);
        const QString meant = QUrl::fromPercentEncoding(name.toUtf8()).trimmed().toLower();
        // The player sends a movie's link as a form, whose encoding writes a space as "+" (a
        // plus itself as %2B); in a mail link "+" is a plus, so the space is spelled out.
        if (kept.contains(meant))
            fields << QString(field).replace(u'+', QStringLiteral("%20"));
        else
            dropped << name;
    }
    if (fields.isEmpty())
        result.setQuery(QString());
    else
        result.setQuery(fields.join(u'&'));
    return result;
}

LinkPolicy::Verdict LinkPolicy::checkAddress(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return refuse(QStringLiteral("it is not a valid address"));
    if (url.toEncoded().size() > maximumLength)
        return refuse(QStringLiteral("it is longer than %1 characters").arg(maximumLength));
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https") {
        const QString host = url.host(QUrl::FullyDecoded);
        if (host.isEmpty())
            return refuse(QStringLiteral("it names no host"));
        // A game has no business with a service on the player's machine or network: a
        // printer's or router's page, a development server, a cloud's metadata service.
        if (isLocalHost(host))
            return refuse(
                QStringLiteral("it leads to the player's own machine or network (%1)").arg(host));
        return {true, {}, url, {}};
    }
    if (scheme == u"mailto") {
        if (url.path().isEmpty())
            return refuse(QStringLiteral("it names no address"));
        Verdict verdict{true, {}, {}, {}};
        verdict.address = keepMailFields(url, verdict.dropped);
        return verdict;
    }
    // file: would open whatever lies on the disk, javascript: and data: run or show the
    // page's own content, and the application's scheme only means something inside the view.
    return refuse(
        scheme.isEmpty()
            ? QStringLiteral("it has no scheme")
            : QStringLiteral("only http, https and mailto links are opened, not %1:").arg(scheme));
}

LinkPolicy::Verdict LinkPolicy::consider(const QUrl& url, bool userInitiated, qint64 nowMs)
{
    Verdict address = checkAddress(url);
    if (!address.allowed)
        return address;
    if (!userInitiated)
        return refuse(QStringLiteral("nobody clicked or pressed a key for it"));
    while (!m_opened.empty() && nowMs - m_opened.front() >= burstWindowMs)
        m_opened.pop_front();
    if (!m_opened.empty() && nowMs - m_opened.back() < minimumSpacingMs)
        return refuse(
            QStringLiteral("another link was opened less than %1 ms before").arg(minimumSpacingMs));
    if (m_opened.size() >= static_cast<std::size_t>(burstLimit))
        return refuse(QStringLiteral("%1 links were opened within the last %2 s")
                          .arg(burstLimit)
                          .arg(burstWindowMs / 1000));
    m_opened.push_back(nowMs);
    return address;
}
