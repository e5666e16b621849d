#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

/// How text is kept on disk: written as UTF-8; read as UTF-8 when the bytes are valid UTF-8,
/// otherwise as Windows-1252, the 8-bit code page in which the game's older Windows host
/// wrote its files, so that those saves keep working.
namespace StoredText {

/// The bytes that stand for text on disk (UTF-8, no byte-order mark added).
QByteArray encode(QStringView text);

/// The text that bytes on disk stand for; never fails, nothing is trimmed, a BOM is kept.
QString decode(const QByteArray& bytes);

/// Windows-1252 decoding of every byte; the five bytes it leaves undefined map to the code
/// point of the same value.
QString decodeWindows1252(const QByteArray& bytes);

/// Length in characters (code points), the unit in which the game's length limits are given.
qsizetype characterCount(QStringView text);

} // namespace StoredText
