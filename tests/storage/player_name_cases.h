#pragma once

// Player names that must be refused and names that are merely unusual, shared by the tests
// of the rule itself and of the store that applies it.

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct NameCase
{
    const char* label;
    QString name;
};

inline std::vector<NameCase> refusedNames()
{
    return {
        {"Empty", ""},
        {"Dot", "."},
        {"DotDot", ".."},
        {"LeadingDot", ".bob"},
        {"ParentFolder", "../bob"},
        {"GrandparentFolder", "../../bob"},
        {"Slash", "a/b"},
        {"AbsolutePath", "/tmp/bob"},
        {"Backslash", "a\\b"},
        {"Nul", QString::fromUtf16(u"bob\0x", 5)},
        {"Tab", "bob\tx"},
        {"LineFeed", "bob\n"},
        {"Delete", "bob\x7f"},
        {"Star", "b*"},
        {"Question", "bo?"},
        {"Bar", "a|b"},
        {"Comma", "x,y"},
        {"LoneHighSurrogate", QString(u'a') + QChar(0xD83D)},
        {"LoneLowSurrogate", QString(QChar(0xDE00)) + u'a'},
        {"ReversedPair", QString(QChar(0xDE00)) + QChar(0xD83D)},
        {"TooLongAscii", QString(252, u'a')},          // 256 bytes with ".xml"
        {"TooLongInBytes", QString(126, QChar(0xE9))}, // 252 bytes of UTF-8 + 4
    };
}

inline std::vector<NameCase> acceptedNames()
{
    return {
        {"Plain", "bob"},
        {"Spaces", "Mary Ann"},
        {"Accents", "Zoë Ångström"},
        {"OtherScript", "名前"},
        {"Emoji", "😀"},
        {"Markup", "<&>\""},
        {"InnerDots", "a..b"},
        {"LongestAscii", QString(251, u'a')},
        {"LongestTwoByte", QString(125, QChar(0xE9))},
#ifndef Q_OS_WIN
        {"WindowsDeviceNameOnLinux", "CON"},
        {"Colon", "a:b"},
#endif
    };
}
