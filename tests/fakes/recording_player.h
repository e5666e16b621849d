#pragma once

#include "host_actions.h"
#include "player_control.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

/// A player that keeps every document it is handed.
class RecordingPlayer : public PlayerControl
{
public:
    void Movie(const QString& path) override { movie = path; }
    void AllowFullScreen(const QString& value) override { allowFullScreen = value; }
    bool CallFunction(const QString& document) override
    {
        documents.append(document);
        return accept;
    }
    void setFSCommandHandler(FSCommandHandler h) override { handler = std::move(h); }
    void place(int, int, int, int) override {}

    QString movie;
    QString allowFullScreen;
    QStringList documents;
    bool accept = true;
    FSCommandHandler handler;
};

/// Host actions that note which ran; one of them can be made to fail.
class RecordingActions : public HostActions
{
public:
    void quit() override { run(QStringLiteral("quit")); }
    void gameFullscreen(const QString& argument) override
    {
        run(QStringLiteral("game_fullscrn:") + argument);
    }
    void showSurvey() override { run(QStringLiteral("ShowSurvey")); }

    QStringList calls;
    bool fail = false;

private:
    void run(const QString& call)
    {
        calls.append(call);
        if (fail)
            throw std::runtime_error("injected failure");
    }
};
