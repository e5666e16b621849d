#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

/// The page, the bundled player and the movie reach the view only through this URL scheme,
/// qlmr://app/..., served from the page's resources and the application folder. Nothing else
/// on the disk can be named through it.
class AppSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    static constexpr const char* scheme = "qlmr";
    static constexpr const char* host = "app";

    /// Registers the scheme with the web engine; must run before the application object exists.
    static void registerScheme();

    explicit AppSchemeHandler(QString applicationFolder, QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    /// The file a URL path names, or an empty string when the path is refused: ".." or "."
    /// segments, backslashes, NUL, anything that resolves outside the application folder.
    /// The page's own files (player.html, player.js) come from the resources.
    QString resolve(const QString& urlPath) const;

    /// The qlmr:// URL of a file inside the application folder; empty when it is outside.
    QString urlFor(const QString& filePath) const;

    static QByteArray mimeTypeFor(const QString& fileName);

private:
    QString m_applicationFolder; // canonical
};
