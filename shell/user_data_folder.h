#pragma once

#include "shell/data_folder.h"

/// The user's data folder of the game (see dataFolderPath), with the game's log in it.
class UserDataFolder : public DataFolder
{
public:
    std::string pathFor(const std::string& gameTitle) override;
    bool makeSureExists(const std::string& path) override;
    void use(const std::string& path) override;
};
