#pragma once

#include "bridge/host_actions.h"
#include "bridge/player_control.h"

#include <stdexcept>
#include <string>
#include <vector>

/// A player that keeps every document it is handed.
class RecordingPlayer : public PlayerControl
{
public:
    void Movie(const std::string& path) override { movie = path; }
    void AllowFullScreen(const std::string& value) override { allowFullScreen = value; }
    bool CallFunction(const std::string& document) override
    {
        documents.push_back(document);
        return accept;
    }
    void setFSCommandHandler(FSCommandHandler h) override { handler = std::move(h); }

    /// The movie raises a command, as the real player's event would deliver it.
    void raise(const std::string& command, const std::string& args = {})
    {
        if (handler)
            handler(command, args);
    }

    std::string movie;
    std::string allowFullScreen;
    std::vector<std::string> documents;
    bool accept = true;
    FSCommandHandler handler;
};

/// Host actions that note which ran; one of them can be made to fail.
class RecordingActions : public HostActions
{
public:
    void quit() override { run("quit"); }
    void gameFullscreen(const std::string& argument) override { run("game_fullscrn:" + argument); }
    void showSurvey() override { run("ShowSurvey"); }

    std::vector<std::string> calls;
    bool fail = false;

private:
    void run(const std::string& call)
    {
        calls.push_back(call);
        if (fail)
            throw std::runtime_error("injected failure");
    }
};
