#pragma once

#include "bridge/player_control.h"

#include <functional>
#include <string>
#include <vector>

/// A player that keeps every document it is handed and, given a log, notes each call there as
/// "call function(argument)".
class RecordingPlayer : public PlayerControl
{
public:
    explicit RecordingPlayer(std::vector<std::string>* log = nullptr) : m_log(log) {}

    void loadMovie(const std::string& path) override
    {
        movie = path;
        note("movie " + path);
        if (onMovie)
            onMovie();
    }
    void setAllowFullScreen(const std::string& value) override
    {
        allowFullScreen = value;
        note("allowFullScreen " + value);
    }
    bool callFunction(const std::string& document) override
    {
        documents.push_back(document);
        note("call " + callOf(document) + (accept ? "" : " refused"));
        return accept;
    }
    void setCommandHandler(CommandHandler h) override { handler = std::move(h); }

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
    std::string allowFullScreen;
    std::vector<std::string> documents;
    bool accept = true;
    CommandHandler handler;
    /// Runs as the movie is assigned: the game's first commands may arrive from here.
    std::function<void()> onMovie;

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
