#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>

/// Decides whether a link the page asks to open may go to the user's browser or mail program,
/// and what exactly goes there. The page and the movie in it are untrusted: a link is opened
/// only when a person just acted on the game, only for the web and mail, never in a flood,
/// never to the player's own machine or network, and a mail link carries only its recipients
/// and the header fields a mail link is for.
class LinkPolicy
{
public:
    /// At most one link in this many milliseconds: a double click or a held key opens one.
    static constexpr qint64 minimumSpacingMs = 1'000;
    /// And at most burstLimit links in any burstWindowMs.
    static constexpr int burstLimit = 5;
    static constexpr qint64 burstWindowMs = 60'000;
    /// Longer links are refused: no browser needs them, and they travel on a command line.
    static constexpr qsizetype maximumLength = 8'192;

    struct Verdict
    {
        bool allowed = false;
        /// Why a link was refused, for the log; empty when it is allowed.
        QString reason;
        /// What to open when allowed: the link, less what a mail link may not carry.
        QUrl address;
        /// The fields taken out of a mail link (their names as they arrived), for the log.
        QStringList dropped;
    };

    /// Whether url may be opened now. userInitiated: the engine saw a click or a key just
    /// before the page asked. An allowed link counts against the rate from nowMs on; a refused
    /// one does not.
    Verdict consider(const QUrl& url, bool userInitiated, qint64 nowMs);

    /// The address rules alone: http and https with a host outside the player's own machine
    /// and network, mailto with an address.
    static Verdict checkAddress(const QUrl& url);

    /// Whether host names the player's own machine or network: localhost and *.localhost,
    /// and addresses (IPv4 in any form a browser reads, IPv6) that are loopback, unspecified,
    /// link-local or private. Names are not resolved.
    static bool isLocalHost(const QString& host);

    /// A mail link with only its recipients and the fields to, cc, bcc, subject, body and
    /// in-reply-to (names compared without case, after percent-decoding); the names of the
    /// fields taken out go to dropped. Kept fields stay as they were encoded, except that a
    /// "+" (a space in the form the player sends links as) becomes %20.
    static QUrl keepMailFields(const QUrl& url, QStringList& dropped);

private:
    std::deque<qint64> m_opened;
};
