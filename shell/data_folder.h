#pragma once

#include <string>

/// The folder of the player's saves and the game's log.
class DataFolder
{
public:
    virtual ~DataFolder() = default;

    /// The folder that holds the saves of the game with this title.
    virtual std::string pathFor(const std::string& gameTitle) = 0;
    /// Creates the folder and every missing folder above it; false, with the cause logged, when
    /// it could not.
    virtual bool makeSureExists(const std::string& path) = 0;
    /// The game's warnings go to the log in this folder from now on.
    virtual void use(const std::string& path) = 0;
};
