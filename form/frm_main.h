#pragma once

#include "command_channel.h"
#include "host_actions.h"
#include "web_player.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

class QElapsedTimer;

/// The clock of the trace; main() starts it first thing, so that it counts from process start.
QElapsedTimer& processClock();

/// Tells the player why the game cannot go on: the text goes to the log and into a message
/// box (OK only, the game's title as caption), which returns once it is closed.
void showFatalMessage(const QString& text);

/// How this run was asked to behave from the command line.
struct HostOptions
{
    /// Print every command received and every document sent on standard output.
    bool trace = false;
    /// FlashVars for the movie, as a query string.
    QString movieParameters;
};

/// The main window: it holds the player and wires the player's events to the logic.
class frmMain : public QWidget, public HostActions
{
    Q_OBJECT
public:
    explicit frmMain(HostOptions options, QWidget* parent = nullptr);
    ~frmMain() override;

    /// The start of the game: settings, data folder, window, movie.
    void Form_Load();

    /// Calls one function of the movie with one string argument.
    void FlashCallFunction(const QString& fnName, const QString& fnArg);

    bool fullScreen = false;

    const QString& saveFolder() const { return SaveFolder; }
    WebPlayerControl& player() { return *flashPlayer; }

private:
    void flashPlayer_FSCommand(const QString& command, const QString& args);
    /// The player cannot go on: the window goes, the player is told why, the program ends.
    void flashPlayer_Failed(WebPlayerControl::Failure failure, const QString& detail);
    void SizePlayerToGame();

    // Commands whose work lives in the host rather than in the bridge.
    void quit() override;
    void gameFullscreen(const QString& argument) override;
    void showSurvey() override;

    HostOptions m_options;
    WebPlayerControl* flashPlayer = nullptr;
    std::unique_ptr<GameCommandChannel> m_channel;

    QString SaveFolder;
    std::int16_t CaptionHeight = 0;
    QString SurveyAddress;
};
