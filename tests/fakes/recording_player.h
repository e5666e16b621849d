#pragma once

#include "bridge/player_control.h"

#include <functional>
#include <string>
#include <vector>

/// A player that keeps every document it is handed and, given a log, notes each call there as
/// "call function(argument)". stop() stands for the player breaking under the movie.
class RecordingPlayer : public PlayerControl
{
public:
    explicit RecordingPlayer(std::vector<std::string>* log = nullptr) : m_log(log) {}

    void loadMovie(const std::string& path) override
    {
        movie = path;
        note("movie " + path);
    }
    void setAllowFullScreen(bool allowed) override
    {
        allowFullScreen = allowed;
        note(allowed ? "fullscreen allowed to the movie" : "fullscreen kept from the movie");
    }
    void callFunction(const std::string& document) override
    {
        documents.push_back(document);
        note("call " + callOf(document));
    }
    void setCommandHandler(CommandHandler h) override { handler = std::move(h); }
    void setStopHandler(StopHandler h) override { stopHandler = std::move(h); }
    void restartMovie() override
    {
        ++restarts;
        note("movie started again");
    }

    /// The movie stops by itself, as when the player's process dies.
    void stop(const std::string& why)
    {
        if (stopHandler)
            stopHandler(why);
    }

    /// The calls the movie received, as "function(argument)", in order.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        for (const std::string& document : documents)
            out.push_back(callOf(document));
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
    bool allowFullScreen = true;
    std::vector<std::string> documents;
    CommandHandler handler;
    StopHandler stopHandler;
    int restarts = 0;

private:
    void note(const std::string& line)
    {
        if (m_log)
            m_log->push_back(line);
    }

    static std::string callOf(const std::string& document)
    {
        const auto nameAt = document.find("name=\"") + 6;
        const auto argAt = document.find("<string>") + 8;
        return document.substr(nameAt, document.find('"', nameAt) - nameAt) + "(" +
               document.substr(argAt, document.rfind("</string>") - argAt) + ")";
    }

    std::vector<std::string>* m_log;
};
