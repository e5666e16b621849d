#include "form/web_player.h"

#include "form/app_scheme.h"
#include "form/prompt_frames.h"

#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QMetaObject>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <utility>

Q_LOGGING_CATEGORY(lcPlayer, "quillmoor.player")
// What the page and the player print on their console: for whoever debugs a movie.
Q_LOGGING_CATEGORY(lcPage, "quillmoor.page")

namespace {

const QUrl kHome(QStringLiteral("qlmr://app/player.html"));

/// An address the page asked for, as the log shows it: the page is untrusted, and one address
/// of megabytes would push everything else out of the log.
QString shownAddress(const QUrl& url)
{
    return url.toDisplayString().left(200);
}

/// Keeps every request of the page on the application's own scheme. The player makes blob:
/// and data: URLs of its own; nothing may reach the network or the rest of the disk.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme == QLatin1StringView(AppSchemeHandler::scheme) || scheme == u"blob" ||
            scheme == u"data")
            return;
        qCWarning(lcPlayer) << "blocked a request for" << shownAddress(info.requestUrl());
        info.block(true);
    }
};

// Without a GPU the engine's display compositor draws the page's tiles in software. From
// Chromium 122 (Qt 6.8) on, it draws an opaque tile through Skia's slow per-pixel path, about
// 8 ms for the game's 1024x768 each frame, where a tile that blends over a layer below goes the
// fast way (a quarter of that). Chromium 102 (Qt 6.4) copies an opaque tile cheaply, and a
// layer of the canvas's own costs it a little more. So the player's canvas gets a compositor
// layer of its own on the newer engines only.
bool canvasWantsOwnLayer()
{
    const int chromiumMajor = QByteArray(qWebEngineChromiumVersion()).split('.').value(0).toInt();
    return chromiumMajor >= 122;
}

} // namespace

void PlayerChannelObject::setCommands(const QVariantList& batch)
{
    if (batch.size() % 2 != 0) {
        qCWarning(lcPlayer) << "the page sent a malformed batch of" << batch.size() << "items";
        return;
    }
    for (qsizetype i = 0; i < batch.size(); i += 2)
        emit commandReceived(batch[i].toString(), batch[i + 1].toString());
}

void PlayerChannelObject::pageReady()
{
    emit ready();
}

void PlayerChannelObject::reportFailure(const QString& kind, const QString& detail)
{
    emit failureReported(kind, detail);
}

PlayerPage::PlayerPage(QWebEngineProfile* profile, QUrl home, QObject* parent)
    : QWebEnginePage(profile, parent), m_home(std::move(home))
{
    m_clock.start();
    // Only reached once the engine's own popup blocker has let the window through: with
    // JavascriptCanOpenWindows off, that takes a click or a key the page is still handling.
    connect(this, &QWebEnginePage::newWindowRequested, this, &PlayerPage::onNewWindowRequested);
}

void PlayerPage::onNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    // The request is never opened in a page: not handling it leaves the new window unmade.
    QUrl url = request.requestedUrl();
    // The player sends a movie's link as a form without fields, which leaves an empty query.
    if (url.hasQuery() && url.query().isEmpty())
        url.setQuery(QString());
    const LinkPolicy::Verdict verdict =
        m_links.consider(url, request.isUserInitiated(), m_clock.elapsed());
    if (!verdict.allowed) {
        qCWarning(lcPlayer).noquote()
            << "did not open the link" << shownAddress(url) << "because" << verdict.reason;
        return;
    }
    if (!verdict.dropped.isEmpty())
        qCWarning(lcPlayer).noquote() << "took out of the mail link what a mail link may not carry:"
                                      << verdict.dropped.join(QStringLiteral(", ")).left(200);
    if (!QDesktopServices::openUrl(verdict.address))
        qCWarning(lcPlayer).noquote()
            << "the desktop could not open the link" << shownAddress(verdict.address);
}

bool PlayerPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    if (isMainFrame && url == m_home)
        return true;
    qCWarning(lcPlayer).noquote() << "the page may not navigate to" << shownAddress(url);
    return false;
}

QWebEnginePage* PlayerPage::createWindow(WebWindowType)
{
    // No window opens inside the host; the engine then asks newWindowRequested, where a link
    // may go out to the browser.
    return nullptr;
}

void PlayerPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                          const QString& message, int lineNumber,
                                          const QString& sourceID)
{
    switch (level) {
    case ErrorMessageLevel:
        // The engine's own words for an exception nobody caught, which the page's script sees
        // only as "Script error." when the player's code threw it.
        if (m_firstUncaught.isEmpty() && message.startsWith(u"Uncaught"))
            m_firstUncaught = message.left(300);
        qCWarning(lcPage).noquote() << message << "(" << sourceID << lineNumber << ")";
        break;
    case WarningMessageLevel:
        qCInfo(lcPage).noquote() << message;
        break;
    case InfoMessageLevel:
        qCDebug(lcPage).noquote() << message;
        break;
    }
}

WebPlayerControl::WebPlayerControl(const QString& applicationFolder, QWidget* parent)
    : QObject(parent)
{
    m_scheme = new AppSchemeHandler(applicationFolder, this);
    // An off-the-record profile: the game keeps its saves through the host, and nothing of the
    // page is left on the disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->installUrlSchemeHandler(AppSchemeHandler::scheme, m_scheme);
    m_profile->setUrlRequestInterceptor(new LocalOnlyInterceptor(this));

    m_view = new QWebEngineView(parent);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // Each frame of the engine goes to the screen as it comes, not 5 ms later.
    auto* promptFrames = new PromptFrames(m_view, this);
    auto* page = new PlayerPage(m_profile, kHome, m_view);

    // The page loads the web channel's client itself (qlmr://app/qwebchannel.js); one the
    // engine injected could miss the document of a renderer that has just been restarted.
    if (!QFile::exists(QStringLiteral(":/qtwebchannel/qwebchannel.js")))
        qCCritical(lcPlayer)
            << "the web channel script is missing; the movie cannot reach the host";
    page->setBackgroundColor(Qt::black);
    // On an opaque background every pixel of the page's frames is opaque.
    promptFrames->setFramesOpaque(page->backgroundColor().alpha() == 255);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    m_view->setPage(page);

    m_channelObject = new PlayerChannelObject(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("host"), m_channelObject);
    page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    connect(m_channelObject, &PlayerChannelObject::commandReceived, this,
            [this](const QString& command, const QString& args) {
                // A page that stopped may still send what it had on its way; the movie it
                // belonged to is gone.
                if (m_handler && !m_stopped)
                    m_handler(command.toStdString(), args.toStdString());
            });
    connect(m_channelObject, &PlayerChannelObject::failureReported, this,
            [this](const QString& kind, const QString& detail) {
                if (kind == u"broken") {
                    const QString uncaught =
                        static_cast<PlayerPage*>(m_view->page())->firstUncaughtError();
                    reportStop(QStringLiteral("the player broke: ") + detail.left(500) +
                               (uncaught.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" (the page: ") + uncaught + u')'));
                } else
                    fail(kind == u"movie" ? Failure::Movie : Failure::Player, detail);
            });
    // The page starts talking within a second or two; half a minute means it never will.
    m_startWatch = new QTimer(this);
    m_startWatch->setSingleShot(true);
    m_startWatch->setInterval(30'000);
    connect(m_startWatch, &QTimer::timeout, this, [this] {
        fail(Failure::Page, QStringLiteral("the player's page did not start within %1 s")
                                .arg(m_startWatch->interval() / 1000));
    });
    connect(m_channelObject, &PlayerChannelObject::ready, this, [this] {
        m_startWatch->stop();
        m_pageReady = true;
        const QStringList held = std::exchange(m_held, {});
        for (const QString& document : held)
            emit m_channelObject->invoke(document);
    });
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // A navigation the page started and was refused ends as a failed load of its own,
        // while the player's page stays and plays on: that is no failure of the game.
        if (!ok && (m_pageLoaded || m_pageReady))
            return;
        if (ok)
            m_pageLoaded = true;
        emit loadFinished(ok);
        if (ok)
            return;
        // A renderer that dies while loading also ends the load; its stop is reported, and the
        // session starts the movie again or ends the game with its own message. Only a load
        // that nothing replaced or completed within a second, without such a stop, is a page
        // that cannot load.
        const quint64 generation = m_loadGeneration;
        QTimer::singleShot(1000, this, [this, generation] {
            if (generation == m_loadGeneration && !m_pageLoaded && !m_pageReady && !m_stopped)
                fail(Failure::Page, QStringLiteral("the player's page did not load"));
        });
    });
    connect(m_view, &QWebEngineView::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                onRendererDied(status, exitCode);
            });
}

void WebPlayerControl::onRendererDied(QWebEnginePage::RenderProcessTerminationStatus status,
                                      int exitCode)
{
    reportStop(
        QStringLiteral("the player's renderer ended (%1, exit code %2)")
            .arg(QString::fromLatin1(
                QMetaEnum::fromType<QWebEnginePage::RenderProcessTerminationStatus>().valueToKey(
                    status)))
            .arg(exitCode));
}

void WebPlayerControl::reportStop(const QString& what)
{
    // One report per stop: a page that broke may lose its renderer too before it starts again.
    if (m_failed || m_stopped)
        return;
    m_stopped = true;
    m_startWatch->stop();
    // What was on its way belongs to the movie that stopped.
    m_held.clear();
    if (m_stopHandler)
        m_stopHandler(what.toStdString());
}

void WebPlayerControl::restartMovie()
{
    if (m_failed || m_movieUrl.isEmpty())
        return;
    // Nothing was held meanwhile: calls for a stopped movie are dropped.
    m_stopped = false;
    load();
}

WebPlayerControl::~WebPlayerControl()
{
    // The page must go before the profile it was made with.
    delete m_view;
}

void WebPlayerControl::loadMovie(const std::string& moviePath)
{
    const QString path = QString::fromStdString(moviePath);
    m_movieUrl = m_scheme->urlFor(path);
    if (m_movieUrl.isEmpty()) {
        qCCritical(lcPlayer) << "the movie" << path
                             << "is missing or lies outside the application folder";
        return;
    }
    scheduleLoad();
}

void WebPlayerControl::setAllowFullScreen(bool allowed)
{
    m_allowFullScreen = allowed;
    m_view->page()->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled,
                                             m_allowFullScreen);
    // The page reads its settings when it loads: a change after loadMovie() loads it again.
    if (!m_movieUrl.isEmpty())
        scheduleLoad();
}

void WebPlayerControl::scheduleLoad()
{
    if (m_loadScheduled)
        return;
    m_loadScheduled = true;
    QMetaObject::invokeMethod(this, &WebPlayerControl::load, Qt::QueuedConnection);
}

void WebPlayerControl::fail(Failure failure, const QString& detail)
{
    if (m_failed)
        return;
    m_failed = true;
    m_startWatch->stop();
    // Nothing more may reach the host from a player that is being given up.
    m_handler = nullptr;
    emit failed(failure, detail);
}

void WebPlayerControl::load()
{
    if (m_failed)
        return;
    m_loadScheduled = false;
    ++m_loadGeneration;
    m_startWatch->start();
    m_pageReady = false;
    m_pageLoaded = false;
    static_cast<PlayerPage*>(m_view->page())->forgetErrors();
    QJsonObject config;
    config.insert(QStringLiteral("movie"), m_movieUrl);
    config.insert(QStringLiteral("parameters"), m_parameters);
    config.insert(QStringLiteral("allowFullscreen"), m_allowFullScreen);
    static const bool canvasLayer = canvasWantsOwnLayer();
    config.insert(QStringLiteral("canvasLayer"), canvasLayer);
    m_channelObject->setConfig(
        QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
    m_view->load(kHome);
}

void WebPlayerControl::callFunction(const std::string& utf8)
{
    if (m_stopped)
        return;
    const QString document = QString::fromStdString(utf8);
    if (m_pageReady)
        emit m_channelObject->invoke(document);
    else
        m_held.append(document);
}

void WebPlayerControl::setCommandHandler(CommandHandler handler)
{
    m_handler = std::move(handler);
}

void WebPlayerControl::setStopHandler(StopHandler handler)
{
    m_stopHandler = std::move(handler);
}

void WebPlayerControl::place(int left, int top, int width, int height)
{
    m_view->setGeometry(left, top, width, height);
}
