#include "form/link_policy.h"

#include <utility>

namespace {

LinkPolicy::Verdict refuse(QString reason)
{
    return {false, std::move(reason)};
}

} // namespace

LinkPolicy::Verdict LinkPolicy::checkAddress(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return refuse(QStringLiteral("it is not a valid address"));
    if (url.toEncoded().size() > maximumLength)
        return refuse(QStringLiteral("it is longer than %1 characters").arg(maximumLength));
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https") {
        if (url.host().isEmpty())
            return refuse(QStringLiteral("it names no host"));
        return {true, {}};
    }
    if (scheme == u"mailto") {
        if (url.path().isEmpty())
            return refuse(QStringLiteral("it names no address"));
        return {true, {}};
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
    if (Verdict address = checkAddress(url); !address.allowed)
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
    return {true, {}};
}
