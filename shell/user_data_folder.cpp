#include "shell/user_data_folder.h"

#include "shell/diagnostics_log.h"
#include "shell/game_settings.h"

std::string UserDataFolder::pathFor(const std::string& gameTitle)
{
    return dataFolderPath(QString::fromStdString(gameTitle)).toStdString();
}

bool UserDataFolder::makeSureExists(const std::string& path)
{
    return makeSureFolderExists(QString::fromStdString(path));
}

void UserDataFolder::use(const std::string& path)
{
    DiagnosticsLog::install(QString::fromStdString(path));
}
