// The command channel over a real data folder, driven by runs of commands as a hostile movie
// would send them. After every command: nothing but the data folder exists in the folder that
// holds it, the data folder holds only files and no temporary, every answer is a document the
// page reads as the expected call, a save that was taken loads back as sent, and every name the
// player list reports loads its own file.

#include "command_channel.h"
#include "invocation_reader.h"
#include "recording_player.h"
#include "storage/file_handler.h"
#include "storage/player_names.h"
#include "storage/stored_text.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <sys/stat.h>

namespace {

[[noreturn]] void fail(const char* what, const QString& command, const QString& argument,
                       const QString& detail = QString())
{
    std::fprintf(stderr, "%s\ncommand: %s\nargument: %s\n%s\n", what, qUtf8Printable(command),
                 qUtf8Printable(argument), qUtf8Printable(detail));
    std::abort();
}

/// A data folder alone inside a parent folder: anything else that appears in the parent was
/// put there through a name that escaped the data folder.
class Fixture
{
public:
    Fixture() : m_folder(m_parent.path() + QStringLiteral("/save"))
    {
        if (!m_parent.isValid() || !QDir().mkdir(m_folder))
            std::abort();
        m_channel.setSaveFolder(m_folder);
    }

    /// Empties the data folder, so that each input starts from the same state.
    void reset()
    {
        QDir(m_folder).removeRecursively();
        QDir().mkdir(m_folder);
        m_player.documents.clear();
        m_actions.calls.clear();
    }

    /// Runs one command as the movie sends it and checks what must hold afterwards.
    void run(const QString& command, const QString& argument)
    {
        const std::optional<Expected> expected = expectationFor(command, argument);
        m_player.documents.clear();
        m_channel.HandleGameCommand(command, argument);
        checkAnswers(command, argument);
        checkFolders(command, argument);
        if (expected)
            checkRoundTrip(command, argument, *expected);
        if (command == u"GetPlayerList")
            checkListedNamesLoad(command, argument);
    }

private:
    struct Expected
    {
        QString readCommand;
        QString readArgument;
        QString answer;
    };

    static QString expectedFunction(const QString& command)
    {
        if (command == u"GetPlayerList")
            return QStringLiteral("PlayerLoadComplete");
        if (command == u"LoadLevelData")
            return QStringLiteral("LevelLoadComplete");
        if (command == u"ReadHighScores")
            return QStringLiteral("HSReadComplete");
        if (command == u"ReadConfigData")
            return QStringLiteral("ConfigDataReadComplete");
        return {};
    }

    /// What reading back must give after this command, when it is a save whose outcome is
    /// certain: text that survives encoding (no lone surrogates), under a name that is taken.
    std::optional<Expected> expectationFor(const QString& command, const QString& argument) const
    {
        if (command == u"SaveLevelData") {
            if (!argument.contains(u'|'))
                return std::nullopt;
            const QString name = argument.section(u'|', 0, 0);
            const QString data = argument.section(u'|', 1, 1);
            const bool taken =
                PlayerNames::formRefusal(name).isEmpty() &&
                (PlayerNames::lengthRefusal(name).isEmpty() ||
                 !FileHandler::FindFileIgnoringCase(m_folder, PlayerNames::profileFileName(name))
                      .isEmpty());
            if (taken && !data.isValidUtf16())
                return std::nullopt;
            // A refused name loads nothing: it names no file.
            return Expected{QStringLiteral("LoadLevelData"), name,
                            taken ? data + QStringLiteral("\r\n") : QString()};
        }
        const bool scores = command == u"SaveHighScores";
        if ((scores || command == u"WriteConfigData") && argument.isValidUtf16()) {
            const QString stored = argument + QStringLiteral("\r\n");
            const qsizetype least = scores ? 10 : 5;
            const QString fallback =
                scores ? GameDocuments::DefaultHighScores : GameDocuments::DefaultConfigData;
            return Expected{
                scores ? QStringLiteral("ReadHighScores") : QStringLiteral("ReadConfigData"),
                QString(), StoredText::characterCount(stored) < least ? fallback : stored};
        }
        return std::nullopt;
    }

    /// The one answer a reading command sends, as the page reads it.
    QString answerTo(const QString& command, const QString& argument)
    {
        m_player.documents.clear();
        m_channel.HandleGameCommand(command, argument);
        checkAnswers(command, argument);
        if (m_player.documents.size() != 1)
            fail("a reading command sent no answer", command, argument);
        return readInvocation(m_player.documents.front())->argument;
    }

    void checkAnswers(const QString& command, const QString& argument) const
    {
        const QString function = expectedFunction(command);
        if (m_player.documents.size() != (function.isEmpty() ? 0 : 1))
            fail("the wrong number of answers", command, argument,
                 QString::number(m_player.documents.size()));
        for (const QString& document : m_player.documents) {
            const std::optional<Invocation> read = readInvocation(document);
            if (!read || read->name != function)
                fail("an answer the page cannot read as the expected call", command, argument,
                     document.left(200));
        }
    }

    void checkFolders(const QString& command, const QString& argument) const
    {
        const QStringList beside =
            QDir(m_parent.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (beside != QStringList{QStringLiteral("save")})
            fail("something appeared beside the data folder", command, argument, beside.join(u' '));
        const QStringList inside = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : inside) {
            if (name.startsWith(u".qlmr-save-"))
                fail("a temporary was left behind", command, argument, name);
            struct stat status = {};
            if (::lstat(QFile::encodeName(m_folder + u'/' + name).constData(), &status) != 0 ||
                !S_ISREG(status.st_mode))
                fail("the data folder holds something other than a file", command, argument, name);
            if ((status.st_mode & 07000) != 0)
                fail("a stored file has a set-id or sticky bit", command, argument, name);
        }
    }

    void checkRoundTrip(const QString& command, const QString& argument, const Expected& expected)
    {
        const QString answer = answerTo(expected.readCommand, expected.readArgument);
        if (answer != expected.answer)
            fail("what was saved does not load back", command, argument, answer.left(200));
        // The name in the list's capitals reaches the same file.
        if (expected.readCommand == u"LoadLevelData" &&
            answerTo(expected.readCommand, FileHandler::CapitalsOf(expected.readArgument)) !=
                expected.answer)
            fail("the name in capitals loads something else", command, argument);
    }

    void checkListedNamesLoad(const QString& command, const QString& argument)
    {
        const QString list = readInvocation(m_player.documents.front())->argument;
        if (list.isEmpty())
            return;
        for (const QString& name : list.split(u',')) {
            const QString file =
                FileHandler::FindFileIgnoringCase(m_folder, PlayerNames::profileFileName(name));
            if (file.isEmpty())
                fail("a listed name finds no file", command, argument, name);
            QFile stored(m_folder + u'/' + file);
            if (!stored.open(QIODevice::ReadOnly))
                fail("a listed file cannot be read", command, argument, file);
            if (answerTo(QStringLiteral("LoadLevelData"), name) !=
                StoredText::decode(stored.readAll()))
                fail("a listed name does not load its file", command, argument, name);
        }
    }

    QTemporaryDir m_parent;
    QString m_folder;
    RecordingPlayer m_player;
    RecordingActions m_actions;
    GameCommandChannel m_channel{m_player, m_actions};
};

/// Text from the fuzzer's bytes: UTF-8 most of the time, raw UTF-16 (lone surrogates
/// included) otherwise.
QString consumeText(FuzzedDataProvider& data, std::size_t most)
{
    if (data.ConsumeIntegralInRange(0, 7) != 0) {
        const std::string bytes = data.ConsumeRandomLengthString(most);
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
    const std::string bytes = data.ConsumeRandomLengthString(most * 2);
    return QString(reinterpret_cast<const QChar*>(bytes.data()), qsizetype(bytes.size() / 2));
}

/// A player name: often one that tells case mapping, lengths or paths apart, else any text.
QString consumeName(FuzzedDataProvider& data)
{
    static const QString names[] = {
        "alice",
        "ALICE",
        "Alice",
        "ß",
        "SS",
        "ss",
        "\u212A", // Kelvin sign
        "k",
        "K",
        "\u0390", // iota with dialytika and tonos; its full capitals are three characters
        "\u0399\u0308\u0301",
        "\u00C9",
        "E\u0301",
        "e\u0301",
        QString(125, QChar(0x390)),
        QString(125, QChar(0x250)), // its capitals take more bytes
        QString(125, QChar(0x2C6F)),
        QString(251, u'a'),
        QString(252, u'a'),
        "..",
        "../save/alice",
        "../escaped",
        "/tmp/escaped",
        "a\\b",
        ".hidden",
        "",
        "hs",
        "config",
        "old.xml",
    };
    constexpr std::size_t count = sizeof names / sizeof names[0];
    const std::size_t pick = data.ConsumeIntegralInRange<std::size_t>(0, count);
    return pick < count ? names[pick] : consumeText(data, 300);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The refusals are the point of the exercise; logging each one would only slow it down.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static Fixture fixture;
    fixture.reset();
    FuzzedDataProvider data(bytes, size);
    const auto table = GameCommandChannel::commandTable();
    for (int step = 0; step < 24 && data.remaining_bytes() > 0; ++step) {
        const std::size_t row = data.ConsumeIntegralInRange<std::size_t>(0, table.size() + 1);
        if (row == table.size()) {
            // A command no row has: ignored, answered by nothing.
            fixture.run(consumeText(data, 40), consumeText(data, 40));
            continue;
        }
        if (row == table.size() + 1) {
            // A save shaped as the game sends it: a name, "|", the level data.
            const QString name = consumeName(data);
            fixture.run(QStringLiteral("SaveLevelData"), name + u'|' + consumeText(data, 2000));
            continue;
        }
        const QString command = QLatin1StringView(table[row].name);
        const bool takesName =
            command == u"CreatePlayer" || command == u"LoadLevelData" || command == u"DeletePlayer";
        fixture.run(command, takesName ? consumeName(data) : consumeText(data, 2000));
    }
    return 0;
}
