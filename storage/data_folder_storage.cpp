#include "storage/data_folder_storage.h"

#include "storage/file_handler.h"

#include <QStringDecoder>

namespace {

// A byte-order mark at the start is text the game sent, not a mark to drop.
QString text(std::string_view utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                     QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

void DataFolderStorage::useFolder(std::string_view folder)
{
    const QString path = text(folder);
    FileHandler::RemoveStaleTemporaries(path);
    m_profiles = std::make_unique<ProfileStore>(path);
    m_documents = std::make_unique<GameDocuments>(path);
}

// The channel hands nothing on before the folder is known; should it, an empty answer and no
// write (refused: nothing was tried on the disk) is what a missing folder gives.

std::string DataFolderStorage::GetPlayerList()
{
    return m_profiles ? utf8(m_profiles->GetPlayerList()) : std::string();
}

SaveOutcome DataFolderStorage::CreatePlayer(std::string_view name)
{
    return m_profiles ? m_profiles->CreatePlayer(text(name)) : SaveOutcome::refused();
}

std::string DataFolderStorage::LoadLevelData(std::string_view name)
{
    return m_profiles ? utf8(m_profiles->LoadLevelData(text(name))) : std::string();
}

SaveOutcome DataFolderStorage::SaveLevelData(std::string_view name, std::string_view data)
{
    return m_profiles ? m_profiles->SaveLevelData(text(name), text(data)) : SaveOutcome::refused();
}

SaveOutcome DataFolderStorage::DeletePlayer(std::string_view name)
{
    return m_profiles ? m_profiles->DeletePlayer(text(name)) : SaveOutcome::refused();
}

std::string DataFolderStorage::ReadHighScores()
{
    return m_documents ? utf8(m_documents->ReadHighScores()) : std::string();
}

SaveOutcome DataFolderStorage::SaveHighScores(std::string_view table)
{
    return m_documents ? m_documents->SaveHighScores(text(table)) : SaveOutcome::refused();
}

std::string DataFolderStorage::ReadConfigData()
{
    return m_documents ? utf8(m_documents->ReadConfigData()) : std::string();
}

SaveOutcome DataFolderStorage::WriteConfigData(std::string_view data)
{
    return m_documents ? m_documents->WriteConfigData(text(data)) : SaveOutcome::refused();
}
