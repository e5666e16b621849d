#pragma once

#include <QString>
#include <QUrl>
#include <deque>

/// Decides whether a link the page asks to open may go to the user's browser. The page and
/// the movie in it are untrusted: a link is opened only when a person just acted on the game,
/// only for the web and mail, and never in a flood.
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
    };

    /// Whether url may be opened now. userInitiated: the engine saw a click or a key just
    /// before the page asked. An allowed link counts against the rate from nowMs on; a refused
    /// one does not.
    Verdict consider(const QUrl& url, bool userInitiated, qint64 nowMs);

    /// The scheme rules alone: http and https with a host, mailto with an address.
    static Verdict checkAddress(const QUrl& url);

private:
    std::deque<qint64> m_opened;
};
