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

    /// The calls the movie received, as "function(argument)", in order.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        for (const std::string& document : documents) {
            const auto nameAt = document.find("name=\"") + 6;
            const auto argAt = document.find("<string>") + 8;
            out.push_back(document.substr(nameAt, document.find('"', nameAt) - nameAt) + "(" +
                          document.substr(argAt, document.rfind("</string>") - argAt) + ")");
        }
        return out;
    }
    /// The last of calls(); "" before the first.
    std::string lastCall() const { return documents.empty() ? std::string() : calls().back(); }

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
