// What one command costs inside the host, from the command's arrival to the document handed to
// the player: the dispatch over the command table, the storage read behind it and the building
// of the invocation document. The player here throws documents away, so what remains is the
// channel's own work.

#include "command_channel.h"
#include "host_actions.h"
#include "player_control.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

/// A player that discards every document, but reads it first so the work that built it stays.
class NullPlayer : public PlayerControl
{
public:
    void Movie(const QString&) override {}
    void AllowFullScreen(const QString&) override {}
    bool CallFunction(const QString& document) override
    {
        benchmark::DoNotOptimize(document.constData());
        ++calls;
        characters += static_cast<std::uint64_t>(document.size());
        last = document;
        return true;
    }
    void setFSCommandHandler(FSCommandHandler) override {}
    void place(int, int, int, int) override {}

    std::uint64_t calls = 0;
    std::uint64_t characters = 0;
    QString last;
};

class NullActions : public HostActions
{
public:
    void quit() override {}
    void gameFullscreen(const QString&) override {}
    void showSurvey() override {}
};

/// A data folder of its own holding a small config.dat, as the game writes it.
class DataFolder
{
public:
    static constexpr char kConfig[] =
        "<config><sound>80</sound><music>65</music><fullscreen>1</fullscreen>"
        "<quality>high</quality><lastPlayer>Ada</lastPlayer></config>";

    DataFolder()
    {
        if (!m_dir.isValid()) {
            std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(m_dir.errorString()));
            std::exit(1);
        }
        QFile file(path() + QStringLiteral("/config.dat"));
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
        file.write(kConfig);
        file.write("\r\n");
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

/// A channel over a null player, pointed at a data folder holding a small config.dat.
class ChannelOnDisk
{
public:
    ChannelOnDisk() { m_channel.setSaveFolder(m_folder.path()); }
    struct Parts
    {
        NullPlayer& player;
        GameCommandChannel& channel;
    };
    Parts parts() { return {m_player, m_channel}; }

private:
    DataFolder m_folder;
    NullPlayer m_player;
    NullActions m_actions;
    GameCommandChannel m_channel{m_player, m_actions};
};

void reportCalls(benchmark::State& state, const NullPlayer& player)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["docs/iter"] = benchmark::Counter(static_cast<double>(player.calls) /
                                                     static_cast<double>(state.iterations()));
    state.counters["doc_chars"] = benchmark::Counter(
        player.calls ? static_cast<double>(player.characters) / static_cast<double>(player.calls)
                     : 0.0);
}

/// "ReadConfigData": dispatch, config.dat read from the data folder, answer built and handed over.
void BM_ReadConfigData(benchmark::State& state)
{
    ChannelOnDisk bench;
    auto [player, channel] = bench.parts();
    const QString command = QStringLiteral("ReadConfigData");
    const QString argument = QStringLiteral("bench");

    // The answer must be the file's text, not the built-in default.
    channel.HandleGameCommand(command, argument);
    if (!player.last.contains(QLatin1StringView("<lastPlayer>Ada</lastPlayer>"))) {
        state.SkipWithError("the answer is not the content of config.dat");
        return;
    }
    player = NullPlayer();

    for (auto _ : state)
        channel.HandleGameCommand(command, argument);
    reportCalls(state, player);
}
BENCHMARK(BM_ReadConfigData);

/// A name that is in no row of the table: every row is compared and nothing runs.
void BM_UnknownCommand(benchmark::State& state)
{
    ChannelOnDisk bench;
    auto [player, channel] = bench.parts();
    // The movie's echo of an answer: the longest common prefix with no row is short, like most
    // unknown names.
    const QString command = QStringLiteral("echo:ConfigDataReadComplete");
    const QString argument = QString::fromLatin1(DataFolder::kConfig);

    for (auto _ : state)
        channel.HandleGameCommand(command, argument);
    if (player.calls != 0)
        state.SkipWithError("an unknown command produced a call into the movie");
    reportCalls(state, player);
}
BENCHMARK(BM_UnknownCommand);

/// One call into the movie with a 1 KB argument: the invocation document built and handed over.
void BM_FlashCallFunction1K(benchmark::State& state)
{
    NullPlayer player;
    NullActions actions;
    GameCommandChannel channel(player, actions);
    const QString function = QStringLiteral("ConfigDataReadComplete");
    const QString argument(1024, QLatin1Char('x'));

    for (auto _ : state)
        channel.FlashCallFunction(function, argument);
    reportCalls(state, player);
    state.SetBytesProcessed(state.iterations() * argument.size());
}
BENCHMARK(BM_FlashCallFunction1K);

/// "ReadConfigData" with the host's --trace on: the same work plus one line written out per
/// command and per document (here to /dev/null, flushed each time as the host does).
void BM_ReadConfigDataTraced(benchmark::State& state)
{
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    ChannelOnDisk bench;
    auto [player, channel] = bench.parts();
    channel.setTrace([sink](const char* kind, const QStringList& fields) {
        QByteArray line = "trace\t0\t";
        line += kind;
        for (const QString& field : fields)
            line += '\t' + field.toUtf8();
        line += '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), sink);
        std::fflush(sink);
    });
    const QString command = QStringLiteral("ReadConfigData");
    const QString argument = QStringLiteral("bench");

    for (auto _ : state)
        channel.HandleGameCommand(command, argument);
    reportCalls(state, player);
    std::fclose(sink);
}
BENCHMARK(BM_ReadConfigDataTraced);

} // namespace

int main(int argc, char** argv)
{
    // Warnings of the channel would be written inside the timed loops; none are expected.
    QLoggingCategory::setFilterRules(QStringLiteral("quillmoor.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
