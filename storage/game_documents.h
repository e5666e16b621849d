#pragma once

#include "bridge/save_outcome.h"

#include <QByteArray>
#include <QString>

/// The high-score table (hs.dat) and the game's configuration (config.dat): opaque text that
/// the game saves and reads back, with a built-in default when a file is missing or too short.
class GameDocuments
{
public:
    explicit GameDocuments(QString saveFolder);

    static const QString DefaultHighScores;
    static const QString DefaultConfigData;
    /// The documents' files in the data folder, found there whatever their letter case.
    static const QString HighScoresFileName;
    static const QString ConfigDataFileName;

    QString ReadHighScores() const;
    SaveOutcome SaveHighScores(const QString& table);
    QString ReadConfigData() const;
    SaveOutcome WriteConfigData(const QString& data);

    /// Put stored bytes back as the document, unchanged: for a version out of the history
    /// (SaveHistory). Every change keeps the content it replaces in the data folder's history.
    bool RestoreHighScores(const QByteArray& stored);
    bool RestoreConfigData(const QByteArray& stored);

private:
    /// The document's path, matched to an existing file regardless of letter case.
    QString documentPath(const QString& fileName) const;
    /// The document's text, or fallback when it is missing or shorter than minLength characters.
    QString readDocument(const QString& fileName, qsizetype minLength,
                         const QString& fallback) const;
    /// Replaces the document with text and a line end.
    SaveOutcome writeDocument(const QString& fileName, const QString& text);

    QString m_saveFolder;
};
