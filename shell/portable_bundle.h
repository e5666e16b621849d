#pragma once

#include <QString>
#include <optional>

/// The portable bundle: the game in a folder of its own with its own Qt and web engine, made by
/// tools/bundle. The folder holds a marker file with the bundle's name beside the program.
namespace PortableBundle {

inline constexpr const char* MarkerFile = "quillmoor.bundle";

/// The folder of the running program: where the bundle's files are, if it is one.
QString programFolder();

/// The bundle's name ("quillmoor-1.2.0.68-linux-x86_64") when folder is a bundle's.
std::optional<QString> name(const QString& folder);

} // namespace PortableBundle
