#pragma once

#include "bridge/player_control.h"
#include "player/link_policy.h"
#include "player/player_life.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QWebEnginePage>

class AppSchemeHandler;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

/// The object the page sees as "host" over the web channel.
class PlayerChannelObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString config READ config CONSTANT)
    // Written by the page with the commands the movie raised in one go, as [name, argument,
    // name, argument, ...]. A property write travels without the reply that every method call
    // of the web channel draws, which halves the messages on the way in. Never notified.
    Q_PROPERTY(QVariantList commands READ commands WRITE setCommands NOTIFY commandsChanged)
public:
    explicit PlayerChannelObject(QObject* parent = nullptr) : QObject(parent) {}

    QString config() const { return m_config; }
    void setConfig(const QString& config) { m_config = config; }

    QVariantList commands() const { return {}; }
    /// The commands the movie raised, in order; a malformed batch is logged and dropped.
    void setCommands(const QVariantList& batch);
    /// Called by the page once it listens for invocation documents.
    Q_INVOKABLE void pageReady();
    /// Called by the page when the game cannot go on: kind "player" (its files or code) or
    /// "movie" (the movie could not be played), with the reason; or when the player broke while
    /// the movie ran, kind "broken", and the movie is to start again.
    Q_INVOKABLE void reportFailure(const QString& kind, const QString& detail);
    /// Called by the page as a text field of the movie gains or loses the keyboard: a boolean,
    /// anything else is logged and dropped.
    Q_INVOKABLE void setTextWanted(const QVariant& wanted);

signals:
    void ready();
    void failureReported(const QString& kind, const QString& detail);
    void commandsChanged();
    /// One invocation document for the movie; the page delivers them in order.
    void invoke(const QString& document);
    void commandReceived(const QString& command, const QString& args);
    void textWanted(bool wanted);

private:
    QString m_config;
};

/// A page that stays on the player: no navigation away, no new windows. A link the page opens
/// in a new window goes to the user's browser instead, when LinkPolicy lets it.
class PlayerPage : public QWebEnginePage
{
    Q_OBJECT
public:
    PlayerPage(QWebEngineProfile* profile, QUrl home, QObject* parent);

    /// The first error the page's script left uncaught since the last forgetErrors(), as the
    /// engine worded it; empty when there was none.
    const QString& firstUncaughtError() const { return m_firstUncaught; }
    void forgetErrors() { m_firstUncaught.clear(); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);

    QUrl m_home;
    QString m_firstUncaught;
    LinkPolicy m_links;
    QElapsedTimer m_clock;
};

/// The player control: the Flash emulator's web build in a web view.
class WebPlayerControl : public QObject, public PlayerControl
{
    Q_OBJECT
public:
    /// Why the game cannot go on.
    enum class Failure
    {
        /// The player's own files or code: a broken installation.
        Player,
        /// The movie could not be played.
        Movie,
        /// The page holding the player did not load or start.
        Page,
    };
    Q_ENUM(Failure)

    /// The view becomes a child of parent; the movie and the player's files are served from
    /// applicationFolder only.
    WebPlayerControl(const QString& applicationFolder, QWidget* parent);
    ~WebPlayerControl() override;

    /// FlashVars handed to the movie, as a query string ("a=1&b=2"); set before loadMovie().
    void setMovieParameters(const QString& query) { m_parameters = query; }

    void loadMovie(const std::string& path) override;
    void setAllowFullScreen(bool allowed) override;
    void callFunction(const std::string& document) override;
    void setCommandHandler(CommandHandler handler) override;
    void setStopHandler(StopHandler handler) override;
    void restartMovie() override;
    /// Places the player's view in the main window's client area, in pixels.
    void place(int left, int top, int width, int height);

    QWebEngineView* view() const { return m_view; }
    /// Whether a text field of the movie has the keyboard, as the page last said.
    bool textWanted() const { return m_textWanted; }

signals:
    void loadFinished(bool ok);
    /// The game cannot go on; detail says why, for the log. Emitted once. A player that breaks
    /// while the movie plays is reported to the stop handler instead.
    void failed(WebPlayerControl::Failure failure, const QString& detail);
    void textWantedChanged(bool wanted);

private:
    /// Moves the player's life by an event and carries out what it answers; failure and detail
    /// say why, for a stop or a failure it answers with.
    void handle(PlayerLife::Event event, const QString& detail = {},
                Failure failure = Failure::Page);
    /// The same for an event armed for one load, which a later load makes stale.
    void handleLate(PlayerLife::Event event, PlayerLife::LoadToken armedFor, const QString& detail,
                    Failure failure);
    void perform(PlayerLife::Action action, const QString& detail, Failure failure);
    /// Loads the page anew with the current settings, and watches it start.
    void startLoad();
    void setTextWanted(bool wanted);

    AppSchemeHandler* m_scheme = nullptr;
    QWebEngineView* m_view = nullptr;
    PlayerChannelObject* m_channelObject = nullptr;
    CommandHandler m_handler;
    StopHandler m_stopHandler;
    QString m_movieUrl;
    QString m_parameters;
    bool m_allowFullScreen = false;
    PlayerLife m_life;
    /// Documents sent before the page listens, handed over once it does.
    QStringList m_held;
    bool m_textWanted = false;
};
