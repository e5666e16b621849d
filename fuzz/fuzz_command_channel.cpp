// The command channel over a real data folder, driven by runs of commands as a hostile movie
// would send them. After every command: nothing but the data folder exists in the folder that
// holds it, the data folder holds only files and no temporary, every answer is a document the
// page reads as the expected call, a save that was taken loads back as the storage received it,
// and every name the player list reports loads its own file.

#include "bridge/command_channel.h"
#include "fuzz/invocation_reader.h"
#include "storage/data_folder_storage.h"
#include "storage/file_handler.h"
#include "storage/player_names.h"
#include "storage/stored_text.h"
#include "tests/fakes/recording_player.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

/// The names of the channel's command table, as the movie raises them. The table is private to
/// the channel, so a row added there reaches the fuzzer only once it is added here too.
constexpr std::string_view kCommands[] = {
    "GetPlayerList",  "CreatePlayer", "LoadLevelData",  "SaveLevelData",
    "DeletePlayer",   "quit",         "game_fullscrn",  "ReadHighScores",
    "SaveHighScores", "ShowSurvey",   "ReadConfigData", "WriteConfigData",
};
constexpr std::size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

/// The text the storage receives for these bytes: DataFolderStorage decodes UTF-8 reading each
/// invalid sequence as U+FFFD and keeping a leading byte-order mark as text. The documents
/// handed to the player are read the same way, since the page's reader works on UTF-16 as
/// JavaScript does.
QString decoded(std::string_view bytes)
{
    return QString::fromUtf8("<" + std::string(bytes)).mid(1);
}

[[noreturn]] void fail(const char* what, const std::string& command, const std::string& argument,
                       const QString& detail = QString())
{
    // The bytes as the movie sent them, invalid UTF-8 and NULs included.
    std::fprintf(stderr, "%s\ncommand: ", what);
    std::fwrite(command.data(), 1, command.size(), stderr);
    std::fputs("\nargument: ", stderr);
    std::fwrite(argument.data(), 1, argument.size(), stderr);
    std::fprintf(stderr, "\n%s\n", qUtf8Printable(detail));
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
        m_channel.connectPlayer(m_player);
        m_channel.setSaveFolder(m_folder.toStdString());
    }

    /// Empties the data folder, so that each input starts from the same state.
    void reset()
    {
        QDir(m_folder).removeRecursively();
        QDir().mkdir(m_folder);
        m_player.documents.clear();
    }

    /// Runs one command as the movie sends it and checks what must hold afterwards.
    void run(const std::string& command, const std::string& argument)
    {
        const std::optional<Expected> expected = expectationFor(command, argument);
        m_player.documents.clear();
        m_channel.handle(command, argument);
        checkAnswers(command, argument);
        checkFolders(command, argument);
        if (expected)
            checkRoundTrip(command, argument, *expected);
        if (command == "GetPlayerList")
            checkListedNamesLoad(command, argument);
    }

private:
    struct Expected
    {
        std::string readCommand;
        std::string readArgument;
        QString answer;
    };

    static QString expectedFunction(const std::string& command)
    {
        if (command == "GetPlayerList")
            return QStringLiteral("PlayerLoadComplete");
        if (command == "LoadLevelData")
            return QStringLiteral("LevelLoadComplete");
        if (command == "ReadHighScores")
            return QStringLiteral("HSReadComplete");
        if (command == "ReadConfigData")
            return QStringLiteral("ConfigDataReadComplete");
        return {};
    }

    /// What reading back must give after this command, when it is a save whose outcome is
    /// certain: the text the storage received, under a name that is taken. That text came out of
    /// fromUtf8, so it always survives encoding, whatever bytes the movie sent.
    std::optional<Expected> expectationFor(const std::string& command,
                                           const std::string& argument) const
    {
        if (command == "SaveLevelData") {
            // Taken apart on the bytes, as the channel does: the name up to the first "|", the
            // data from there up to the next; without a "|" nothing is saved.
            const std::size_t nameEnd = argument.find('|');
            if (nameEnd == std::string::npos)
                return std::nullopt;
            const std::size_t dataEnd = argument.find('|', nameEnd + 1);
            const std::string nameBytes = argument.substr(0, nameEnd);
            const QString name = decoded(nameBytes);
            const QString data = decoded(std::string_view(argument).substr(
                nameEnd + 1,
                dataEnd == std::string::npos ? std::string_view::npos : dataEnd - nameEnd - 1));
            const bool taken =
                PlayerNames::formRefusal(name).isEmpty() &&
                (PlayerNames::lengthRefusal(name).isEmpty() ||
                 !FileHandler::FindFileIgnoringCase(m_folder, PlayerNames::profileFileName(name))
                      .isEmpty());
            // A refused name loads nothing: it names no file.
            return Expected{"LoadLevelData", nameBytes,
                            taken ? data + QStringLiteral("\r\n") : QString()};
        }
        const bool scores = command == "SaveHighScores";
        if (scores || command == "WriteConfigData") {
            const QString stored = decoded(argument) + QStringLiteral("\r\n");
            const qsizetype least = scores ? 10 : 5;
            const QString fallback =
                scores ? GameDocuments::DefaultHighScores : GameDocuments::DefaultConfigData;
            return Expected{scores ? "ReadHighScores" : "ReadConfigData", std::string(),
                            StoredText::characterCount(stored) < least ? fallback : stored};
        }
        return std::nullopt;
    }

    /// The one answer a reading command sends, as the page reads it.
    QString answerTo(const std::string& command, const std::string& argument)
    {
        m_player.documents.clear();
        m_channel.handle(command, argument);
        checkAnswers(command, argument);
        if (m_player.documents.size() != 1)
            fail("a reading command sent no answer", command, argument);
        return readInvocation(decoded(m_player.documents.front()))->argument;
    }

    void checkAnswers(const std::string& command, const std::string& argument) const
    {
        const QString function = expectedFunction(command);
        if (m_player.documents.size() != (function.isEmpty() ? 0 : 1))
            fail("the wrong number of answers", command, argument,
                 QString::number(m_player.documents.size()));
        for (const std::string& document : m_player.documents) {
            const QString text = decoded(document);
            const std::optional<Invocation> read = readInvocation(text);
            if (!read || read->name != function)
                fail("an answer the page cannot read as the expected call", command, argument,
                     text.left(200));
        }
    }

    void checkFolders(const std::string& command, const std::string& argument) const
    {
        const QStringList beside =
            QDir(m_parent.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (beside != QStringList{QStringLiteral("save")})
            fail("something appeared beside the data folder", command, argument, beside.join(u' '));
        const QStringList inside = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : inside) {
            if (name == u".history") {
                checkHistory(command, argument);
                continue;
            }
            checkStoredFile(m_folder + u'/' + name, command, argument);
        }
    }

    /// The kept versions: a real folder of real folders of versions, nothing else.
    void checkHistory(const std::string& command, const std::string& argument) const
    {
        const QString history = m_folder + QStringLiteral("/.history");
        struct stat status = {};
        if (::lstat(QFile::encodeName(history).constData(), &status) != 0 ||
            !S_ISDIR(status.st_mode))
            fail("the history is not a folder", command, argument);
        const auto entries = [](const QString& folder) {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                          QDir::NoDotAndDotDot);
        };
        for (const QString& file : entries(history)) {
            const QString versions = history + u'/' + file;
            if (::lstat(QFile::encodeName(versions).constData(), &status) != 0 ||
                !S_ISDIR(status.st_mode))
                fail("the history holds something other than a folder", command, argument, file);
            for (const QString& version : entries(versions))
                checkStoredFile(versions + u'/' + version, command, argument);
        }
    }

    void checkStoredFile(const QString& path, const std::string& command,
                         const std::string& argument) const
    {
        const QString name = QFileInfo(path).fileName();
        if (name.startsWith(u".qlmr-save-"))
            fail("a temporary was left behind", command, argument, name);
        struct stat status = {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            fail("the data folder holds something other than a file", command, argument, name);
        if ((status.st_mode & 07000) != 0)
            fail("a stored file has a set-id or sticky bit", command, argument, name);
    }

    void checkRoundTrip(const std::string& command, const std::string& argument,
                        const Expected& expected)
    {
        const QString answer = answerTo(expected.readCommand, expected.readArgument);
        if (answer != expected.answer)
            fail("what was saved does not load back", command, argument, answer.left(200));
        // The name in the list's capitals reaches the same file.
        if (expected.readCommand == "LoadLevelData" &&
            answerTo(expected.readCommand,
                     FileHandler::CapitalsOf(decoded(expected.readArgument)).toStdString()) !=
                expected.answer)
            fail("the name in capitals loads something else", command, argument);
    }

    void checkListedNamesLoad(const std::string& command, const std::string& argument)
    {
        const QString list = readInvocation(decoded(m_player.documents.front()))->argument;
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
            if (answerTo("LoadLevelData", name.toStdString()) !=
                StoredText::decode(stored.readAll()))
                fail("a listed name does not load its file", command, argument, name);
        }
    }

    QTemporaryDir m_parent;
    QString m_folder;
    RecordingPlayer m_player;
    DataFolderStorage m_storage;
    // The channel's warnings are refusals too, and go nowhere for the same reason as the log.
    GameCommandChannel m_channel{m_storage, [](const std::string&) {}};
};

/// Text as the movie's bytes: the fuzzer's own most of the time, valid UTF-8 or not; otherwise
/// UTF-16 units encoded one by one, so that surrogates, lone or paired, arrive as the three-byte
/// sequences UTF-8 forbids, the bytes a careless encoder makes of a JavaScript string.
std::string consumeText(FuzzedDataProvider& data, std::size_t most)
{
    if (data.ConsumeIntegralInRange(0, 7) != 0)
        return data.ConsumeRandomLengthString(most);
    const std::string units = data.ConsumeRandomLengthString(most * 2);
    std::string text;
    for (std::size_t at = 0; at + 1 < units.size(); at += 2) {
        const unsigned unit = static_cast<unsigned char>(units[at]) |
                              static_cast<unsigned>(static_cast<unsigned char>(units[at + 1])) << 8;
        if (unit < 0x80) {
            text += static_cast<char>(unit);
        } else if (unit < 0x800) {
            text += static_cast<char>(0xC0 | unit >> 6);
            text += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | unit >> 12);
            text += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return text;
}

/// A player name: often one that tells case mapping, lengths, paths or decoding apart, else any
/// text.
std::string consumeName(FuzzedDataProvider& data)
{
    static const std::string names[] = {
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
        QString(125, QChar(0x390)).toStdString(),
        QString(125, QChar(0x250)).toStdString(), // its capitals take more bytes
        QString(125, QChar(0x2C6F)).toStdString(),
        std::string(251, 'a'),
        std::string(252, 'a'),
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
        // No UTF-8: two byte strings that the storage reads as one name, "al\uFFFDice", and
        // an encoded lone surrogate, which it reads as three U+FFFD.
        "al\xFFice",
        "al\xC3ice",
        "al\xED\xA0\x80ice",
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
    for (int step = 0; step < 24 && data.remaining_bytes() > 0; ++step) {
        const std::size_t row = data.ConsumeIntegralInRange<std::size_t>(0, kCommandCount + 1);
        if (row == kCommandCount) {
            // A command no row has: ignored, answered by nothing.
            fixture.run(consumeText(data, 40), consumeText(data, 40));
            continue;
        }
        if (row == kCommandCount + 1) {
            // A save shaped as the game sends it: a name, "|", the level data.
            const std::string name = consumeName(data);
            fixture.run("SaveLevelData", name + '|' + consumeText(data, 2000));
            continue;
        }
        const std::string command(kCommands[row]);
        const bool takesName =
            command == "CreatePlayer" || command == "LoadLevelData" || command == "DeletePlayer";
        fixture.run(command, takesName ? consumeName(data) : consumeText(data, 2000));
    }
    return 0;
}
