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
    QString m_saveFolder;
};
