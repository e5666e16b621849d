#pragma once

#include <QString>

/// The high-score table (hs.dat) and the game's configuration (config.dat): opaque text that
/// the game saves and reads back, with a built-in default when a file is missing or too short.
class GameDocuments
{
public:
    explicit GameDocuments(QString saveFolder);

    static const QString DefaultHighScores;
    static const QString DefaultConfigData;

    QString ReadHighScores() const;
    bool SaveHighScores(const QString& table);
    QString ReadConfigData() const;
    bool WriteConfigData(const QString& data);

private:
    /// The document's path, matched to an existing file regardless of letter case.
    QString documentPath(const QString& fileName) const;
    /// The document's text, or fallback when it is missing or shorter than minLength characters.
    QString readDocument(const QString& fileName, qsizetype minLength,
                         const QString& fallback) const;
    /// Replaces the document with text and a line end.
    bool writeDocument(const QString& fileName, const QString& text);

    QString m_saveFolder;
};
