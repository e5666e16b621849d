#include "storage/game_documents.h"

#include "storage/file_handler.h"
#include "storage/log.h"
#include "storage/stored_text.h"

namespace {

constexpr qsizetype kMinHighScoresLength = 10;
constexpr qsizetype kMinConfigDataLength = 5;

} // namespace

const QString GameDocuments::DefaultHighScores = QStringLiteral(
    "<highscores><users><0>KingOfVantor</0></users><times><0>360000</0></times></highscores>");
const QString GameDocuments::DefaultConfigData = QStringLiteral("testdata");
const QString GameDocuments::HighScoresFileName = QStringLiteral("hs.dat");
const QString GameDocuments::ConfigDataFileName = QStringLiteral("config.dat");

GameDocuments::GameDocuments(QString saveFolder) : m_saveFolder(std::move(saveFolder))
{}

QString GameDocuments::documentPath(const QString& fileName) const
{
    // Matched regardless of case like the profiles, so a folder brought over from Windows
    // holding HS.DAT keeps its scores.
    const QString existing = FileHandler::FindFileIgnoringCase(m_saveFolder, fileName);
    return m_saveFolder + u'/' + (existing.isEmpty() ? fileName : existing);
}

QString GameDocuments::readDocument(const QString& fileName, qsizetype minLength,
                                    const QString& fallback) const
{
    const QString text = FileHandler::ReadWholeFile(documentPath(fileName));
    // Counted in characters as read, the stored line end included. The default stays in
    // memory: a missing file stays missing until the game saves.
    if (StoredText::characterCount(text) < minLength) {
        qCDebug(lcStorage) << fileName << "is missing or shorter than" << minLength
                           << "characters; the game gets the default";
        return fallback;
    }
    return text;
}

SaveOutcome GameDocuments::writeDocument(const QString& fileName, const QString& text)
{
    return FileHandler::WriteWholeFile(documentPath(fileName), text, FileHandler::LineEnd::CrLf,
                                       FileHandler::History::Keep);
}

QString GameDocuments::ReadHighScores() const
{
    return readDocument(HighScoresFileName, kMinHighScoresLength, DefaultHighScores);
}

SaveOutcome GameDocuments::SaveHighScores(const QString& table)
{
    return writeDocument(HighScoresFileName, table);
}

QString GameDocuments::ReadConfigData() const
{
    return readDocument(ConfigDataFileName, kMinConfigDataLength, DefaultConfigData);
}

SaveOutcome GameDocuments::WriteConfigData(const QString& data)
{
    return writeDocument(ConfigDataFileName, data);
}

bool GameDocuments::RestoreHighScores(const QByteArray& stored)
{
    return FileHandler::WriteWholeBytes(documentPath(HighScoresFileName), stored,
                                        FileHandler::History::Keep)
        .written();
}

bool GameDocuments::RestoreConfigData(const QByteArray& stored)
{
    return FileHandler::WriteWholeBytes(documentPath(ConfigDataFileName), stored,
                                        FileHandler::History::Keep)
        .written();
}
