#pragma once

// The page's rule for reading an invocation document (decodeInvocation in
// player/page/invocation.js), stated again in C++ so that the documents the host builds can be held
// against it. Both work on UTF-16 code units: JavaScript strings are what QString is.

#include <QString>
#include <QStringView>
#include <optional>

struct Invocation
{
    QString name;
    QString argument;
};

/// The function name and argument the page takes from document; nothing where the page
/// refuses it. The name ends at the first occurrence of the fixed middle after the opening.
inline std::optional<Invocation> readInvocation(QStringView document)
{
    constexpr QStringView open = u"<invoke name=\"";
    constexpr QStringView middle = u"\" returntype=\"void\"><arguments><string>";
    constexpr QStringView close = u"</string></arguments></invoke>";
    if (!document.startsWith(open) || !document.endsWith(close))
        return std::nullopt;
    const qsizetype at = document.indexOf(middle, open.size());
    if (at < 0 || at + middle.size() > document.size() - close.size())
        return std::nullopt;
    return Invocation{
        document.sliced(open.size(), at - open.size()).toString(),
        document.sliced(at + middle.size(), document.size() - close.size() - at - middle.size())
            .toString()};
}
