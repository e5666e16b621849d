#include "player/app_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

Q_LOGGING_CATEGORY(lcScheme, "quillmoor.scheme")

void AppSchemeHandler::registerScheme()
{
    QWebEngineUrlScheme appScheme(scheme);
    appScheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    appScheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(appScheme);
}

AppSchemeHandler::AppSchemeHandler(QString applicationFolder, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      m_applicationFolder(QFileInfo(applicationFolder).canonicalFilePath())
{}

QByteArray AppSchemeHandler::mimeTypeFor(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"html")
        return "text/html";
    if (suffix == u"js")
        return "text/javascript";
    if (suffix == u"wasm")
        return "application/wasm";
    if (suffix == u"swf")
        return "application/x-shockwave-flash";
    if (suffix == u"json" || suffix == u"map")
        return "application/json";
    return "application/octet-stream";
}

QString AppSchemeHandler::resolve(const QString& urlPath) const
{
    if (!urlPath.startsWith(u'/') || urlPath.contains(u'\\') || urlPath.contains(QChar(0)))
        return {};
    const QStringList segments = urlPath.mid(1).split(u'/');
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return {};
    }
    if (segments.size() == 1) {
        // The web channel's client comes with the page, from Qt's own copy: a script the
        // engine injects can miss the document of a renderer that has just been restarted.
        if (segments.first() == u"qwebchannel.js")
            return QStringLiteral(":/qtwebchannel/qwebchannel.js");
        const QString resource = QStringLiteral(":/page/") + segments.first();
        if (QFileInfo(resource).isFile())
            return resource;
    }
    if (m_applicationFolder.isEmpty())
        return {};

    // Symbolic links may not lead the view out of the application folder either.
    const QFileInfo file(m_applicationFolder + urlPath);
    const QString real = file.canonicalFilePath();
    if (real.isEmpty() || !file.isFile() || !real.startsWith(m_applicationFolder + u'/'))
        return {};
    return real;
}

QString AppSchemeHandler::urlFor(const QString& filePath) const
{
    const QString real = QFileInfo(filePath).canonicalFilePath();
    if (m_applicationFolder.isEmpty() || !real.startsWith(m_applicationFolder + u'/'))
        return {};
    QUrl url;
    url.setScheme(QString::fromLatin1(scheme));
    url.setHost(QString::fromLatin1(host));
    url.setPath(real.mid(m_applicationFolder.size()));
    return url.toString(QUrl::FullyEncoded);
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || url.host() != QLatin1StringView(host)) {
        qCWarning(lcScheme) << "refused" << job->requestMethod() << url.toDisplayString();
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = resolve(url.path(QUrl::FullyDecoded));
    if (path.isEmpty()) {
        qCWarning(lcScheme) << "refused" << url.toDisplayString();
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        qCWarning(lcScheme) << "could not open" << path << ":" << file->errorString();
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(mimeTypeFor(path), file);
}
