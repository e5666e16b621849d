#include "player/web_player.h"

#include "player/app_scheme.h"
#include "player/prompt_frames.h"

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
#include <chrono>
#include <utility>

Q_LOGGING_CATEGORY(lcPlayer, "quillmoor.player")
// What the page and the player print on their console: for whoever debugs a movie.
Q_LOGGING_CATEGORY(lcPage, "quillmoor.page")

namespace {

const QUrl kHome(QStringLiteral("qlmr://app/player.html"));
// How long the page of a load has to start talking to the host.
constexpr std::chrono::milliseconds kStartWithin{30'000};
// How long a failed load has to be completed or replaced before the page counts as not loading.
constexpr std::chrono::milliseconds kLoadGrace{1000};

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

void PlayerChannelObject::setTextWanted(const QVariant& wanted)
{
    if (wanted.typeId() != QMetaType::Bool) {
        qCWarning(lcPlayer) << "the page said whether text is wanted with a"
                            << wanted.metaType().name() << "instead of a boolean";
        return;
    }
    emit textWanted(wanted.toBool());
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
    auto* profile = new QWebEngineProfile(this);
    profile->installUrlSchemeHandler(AppSchemeHandler::scheme, m_scheme);
    profile->setUrlRequestInterceptor(new LocalOnlyInterceptor(this));

    m_view = new QWebEngineView(parent);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // Each frame of the engine goes to the screen as it comes, not 5 ms later.
    auto* promptFrames = new PromptFrames(m_view, this);
    auto* page = new PlayerPage(profile, kHome, m_view);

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
    auto* channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("host"), m_channelObject);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);

    connect(m_channelObject, &PlayerChannelObject::commandReceived, this,
            [this](const QString& command, const QString& args) {
                // A page that stopped may still send what it had on its way; the movie it
                // belonged to is gone.
                if (m_handler && m_life.passesCommands())
                    m_handler(command.toStdString(), args.toStdString());
            });
    connect(m_channelObject, &PlayerChannelObject::failureReported, this,
            [this](const QString& kind, const QString& detail) {
                if (kind == u"broken") {
                    const QString uncaught =
                        static_cast<PlayerPage*>(m_view->page())->firstUncaughtError();
                    handle(PlayerLife::Event::PageBroke,
                           QStringLiteral("the player broke: ") + detail.left(500) +
                               (uncaught.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" (the page: ") + uncaught + u')'));
                } else
                    handle(PlayerLife::Event::PageReportedFailure, detail,
                           kind == u"movie" ? Failure::Movie : Failure::Player);
            });
    connect(m_channelObject, &PlayerChannelObject::textWanted, this,
            &WebPlayerControl::setTextWanted);
    connect(m_channelObject, &PlayerChannelObject::ready, this,
            [this] { handle(PlayerLife::Event::PageReady); });
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        handle(ok ? PlayerLife::Event::PageLoadSucceeded : PlayerLife::Event::PageLoadFailed);
    });
    connect(m_view, &QWebEngineView::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                handle(PlayerLife::Event::RendererDied,
                       QStringLiteral("the player's renderer ended (%1, exit code %2)")
                           .arg(QString::fromLatin1(
                               QMetaEnum::fromType<QWebEnginePage::RenderProcessTerminationStatus>()
                                   .valueToKey(status)))
                           .arg(exitCode));
            });
}

WebPlayerControl::~WebPlayerControl()
{
    // The page must go before the profile it was made with.
    delete m_view;
}

void WebPlayerControl::handle(PlayerLife::Event event, const QString& detail, Failure failure)
{
    perform(m_life.handle(event), detail, failure);
}

void WebPlayerControl::handleLate(PlayerLife::Event event, PlayerLife::LoadToken armedFor,
                                  const QString& detail, Failure failure)
{
    perform(m_life.handleLate(event, armedFor), detail, failure);
}

void WebPlayerControl::perform(PlayerLife::Action action, const QString& detail, Failure failure)
{
    using Action = PlayerLife::Action;
    switch (action) {
    case Action::None:
        break;
    case Action::QueueLoad:
        // Settings made together at start cost one load.
        QMetaObject::invokeMethod(
            this, [this] { handle(PlayerLife::Event::QueuedLoadDue); }, Qt::QueuedConnection);
        break;
    case Action::StartLoad:
        startLoad();
        break;
    case Action::AnnounceLoaded:
        emit loadFinished(true);
        break;
    case Action::AwaitReplacement: {
        emit loadFinished(false);
        // A renderer that dies while loading also ends the load; its stop is reported, and the
        // session starts the movie again or ends the game with its own message. Only a load
        // that nothing replaced or completed within a second, without such a stop, is a page
        // that cannot load.
        const PlayerLife::LoadToken load = m_life.load();
        QTimer::singleShot(kLoadGrace, this, [this, load] {
            handleLate(PlayerLife::Event::LoadGraceExpired, load,
                       QStringLiteral("the player's page did not load"), Failure::Page);
        });
        break;
    }
    case Action::HandOverHeld: {
        const QStringList held = std::exchange(m_held, {});
        for (const QString& document : held)
            emit m_channelObject->invoke(document);
        break;
    }
    case Action::ReportStop:
        // What was on its way belongs to the movie that stopped.
        m_held.clear();
        if (m_stopHandler)
            m_stopHandler(detail.toStdString());
        break;
    case Action::GiveUp:
        // Nothing more may reach the host from a player that is being given up.
        m_handler = nullptr;
        emit failed(failure, detail);
        break;
    }
}

void WebPlayerControl::restartMovie()
{
    if (m_movieUrl.isEmpty())
        return;
    // Nothing was held meanwhile: calls for a stopped movie are dropped.
    handle(PlayerLife::Event::RestartAsked);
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
    handle(PlayerLife::Event::LoadAsked);
}

void WebPlayerControl::setAllowFullScreen(bool allowed)
{
    m_allowFullScreen = allowed;
    m_view->page()->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled,
                                             m_allowFullScreen);
    // The page reads its settings when it loads: a change after loadMovie() loads it again.
    if (!m_movieUrl.isEmpty())
        handle(PlayerLife::Event::LoadAsked);
}

void WebPlayerControl::setTextWanted(bool wanted)
{
    if (wanted == m_textWanted)
        return;
    m_textWanted = wanted;
    emit textWantedChanged(wanted);
}

void WebPlayerControl::startLoad()
{
    // A new page starts with no field of the movie wanting text, whatever the last one said.
    setTextWanted(false);
    // The page starts talking within a second or two; half a minute means it never will.
    const PlayerLife::LoadToken load = m_life.load();
    QTimer::singleShot(kStartWithin, this, [this, load] {
        handleLate(PlayerLife::Event::StartWatchExpired, load,
                   QStringLiteral("the player's page did not start within %1 s")
                       .arg(std::chrono::duration_cast<std::chrono::seconds>(kStartWithin).count()),
                   Failure::Page);
    });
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
    switch (m_life.routeCall()) {
    case PlayerLife::CallRoute::Deliver:
        emit m_channelObject->invoke(QString::fromStdString(utf8));
        break;
    case PlayerLife::CallRoute::Hold:
        m_held.append(QString::fromStdString(utf8));
        break;
    case PlayerLife::CallRoute::Drop:
        break;
    }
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
