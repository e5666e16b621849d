// The invocation documents the host builds, read back by the page's rule: whatever the name and
// the argument, the page must get both back intact. The one name it cannot carry is one that
// holds the fixed middle of the document itself, where the page ends every name; the host sends
// only its six fixed names, so such a name is checked only for what the page then makes of it.

#include "bridge/player_movie_calls.h"
#include "fuzz/invocation_reader.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace {

/// Text from the fuzzer's bytes: UTF-8 most of the time, raw UTF-16 (lone surrogates
/// included) otherwise.
QString consumeText(FuzzedDataProvider& data, bool utf16)
{
    const std::string bytes = data.ConsumeRandomLengthString(1 << 16);
    if (!utf16)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return QString(reinterpret_cast<const QChar*>(bytes.data()), qsizetype(bytes.size() / 2));
}

[[noreturn]] void fail(const char* what, const QString& name, const QString& argument)
{
    std::fprintf(stderr, "%s\nname: %s\nargument: %s\n", what, qUtf8Printable(name),
                 qUtf8Printable(argument));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const bool utf16 = data.ConsumeBool();
    // The host's own names half of the time, so that arguments are tried against them.
    static const QString hostNames[] = {"PlayerLoadComplete",     "LevelLoadComplete",
                                        "HSReadComplete",         "ConfigDataReadComplete",
                                        "SwitchFullscreenMarker", "notifyGame"};
    const QString name = data.ConsumeBool()
                             ? hostNames[data.ConsumeIntegralInRange<std::size_t>(0, 5)]
                             : consumeText(data, utf16);
    const QString argument = consumeText(data, utf16);

    // The host builds the document in UTF-8 and the page receives it as text: what it can read
    // back is the name and the argument as they survive that encoding.
    const std::string document =
        PlayerMovieCalls::invocationDocument(name.toStdString(), argument.toStdString());
    // Decoded inside the document, where a leading byte-order mark is text, not a mark.
    const QString sentName = QString::fromStdString("<" + name.toStdString()).mid(1);
    const QString sentArgument = QString::fromStdString("<" + argument.toStdString()).mid(1);
    const std::optional<Invocation> read = readInvocation(QString::fromStdString(document));
    if (!read)
        fail("the page refuses a document the host built", name, argument);
    if (!sentName.contains(u"\" returntype=\"void\"><arguments><string>")) {
        if (read->name != sentName || read->argument != sentArgument)
            fail("the page reads another name or argument than the host sent", name, argument);
    } else if (PlayerMovieCalls::invocationDocument(read->name.toStdString(),
                                                    read->argument.toStdString()) != document) {
        fail("what the page reads does not make the same document", name, argument);
    }
    return 0;
}
