#pragma once

#include "bridge/game_storage.h"
#include "storage/game_documents.h"
#include "storage/profile_store.h"

#include <memory>

/// The game's saves in a folder of the disk: the profiles and the two documents, each in a
/// file of its own.
class DataFolderStorage : public GameStorage
{
public:
    /// Also clears the temporary files a save that was cut off left in the folder.
    void useFolder(std::string_view folder) override;

    std::string GetPlayerList() override;
    SaveOutcome CreatePlayer(std::string_view name) override;
    std::string LoadLevelData(std::string_view name) override;
    SaveOutcome SaveLevelData(std::string_view name, std::string_view data) override;
    SaveOutcome DeletePlayer(std::string_view name) override;
    std::string ReadHighScores() override;
    SaveOutcome SaveHighScores(std::string_view table) override;
    std::string ReadConfigData() override;
    SaveOutcome WriteConfigData(std::string_view data) override;

private:
    std::unique_ptr<ProfileStore> m_profiles;
    std::unique_ptr<GameDocuments> m_documents;
};
