// What one command costs inside the host, from the command's arrival to the document handed to
// the player: the dispatch over the command table, the storage read behind it and the building
// of the invocation document. The player here throws documents away, so what remains is the
// channel's own work.

#include "bridge/command_channel.h"
#include "bridge/player_control.h"
#include "storage/data_folder_storage.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

/// A player that discards every document, but reads it first so the work that built it stays.
class NullPlayer : public PlayerControl
{
public:
    void loadMovie(const std::string&) override {}
    void setAllowFullScreen(bool) override {}
    void callFunction(const std::string& document) override
    {
        benchmark::DoNotOptimize(document.data());
        ++calls;
        // The documents here are ASCII, so their bytes are their characters.
        characters += static_cast<std::uint64_t>(document.size());
        // Copying a std::string is a real copy, not a shared reference, so it is kept only
        // when asked for, outside the timed loops.
        if (keepLast)
            last = document;
    }
    void setCommandHandler(CommandHandler) override {}
    void setStopHandler(StopHandler) override {}
    void restartMovie() override {}

    std::uint64_t calls = 0;
    std::uint64_t characters = 0;
    bool keepLast = false;
    std::string last;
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

/// The channel's warnings, written where they are seen; none are expected.
void warn(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

/// A channel over a null player, pointed at a data folder holding a small config.dat.
class ChannelOnDisk
{
public:
    ChannelOnDisk()
    {
        m_channel.connectPlayer(m_player);
        m_channel.setSaveFolder(m_folder.path().toStdString());
    }
    struct Parts
    {
        NullPlayer& player;
        GameCommandChannel& channel;
    };
    Parts parts() { return {m_player, m_channel}; }

private:
    DataFolder m_folder;
    NullPlayer m_player;
    DataFolderStorage m_storage;
    GameCommandChannel m_channel{m_storage, warn};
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
    const std::string command = "ReadConfigData";
    const std::string argument = "bench";

    // The answer must be the file's text, not the built-in default.
    player.keepLast = true;
    channel.handle(command, argument);
    if (player.last.find("<lastPlayer>Ada</lastPlayer>") == std::string::npos) {
        state.SkipWithError("the answer is not the content of config.dat");
        return;
    }
    player = NullPlayer();

    for (auto _ : state)
        channel.handle(command, argument);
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
    const std::string command = "echo:ConfigDataReadComplete";
    const std::string argument = DataFolder::kConfig;

    for (auto _ : state)
        channel.handle(command, argument);
    if (player.calls != 0)
        state.SkipWithError("an unknown command produced a call into the movie");
    reportCalls(state, player);
}
BENCHMARK(BM_UnknownCommand);

/// One call into the movie with a 1 KB argument: the invocation document built and handed over.
void BM_CallMovie1K(benchmark::State& state)
{
    NullPlayer player;
    // Never pointed at a folder: the call goes to the movie, not to the storage.
    DataFolderStorage storage;
    GameCommandChannel channel(storage, warn);
    channel.connectPlayer(player);
    const std::string argument(1024, 'x');

    for (auto _ : state)
        channel.movie().answerConfig(argument);
    reportCalls(state, player);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(argument.size()));
}
BENCHMARK(BM_CallMovie1K);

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
    // The channel formats each line itself; the clock and the writing are the host's part.
    const auto start = std::chrono::steady_clock::now();
    channel.setTrace(
        [start] {
            return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::steady_clock::now() - start)
                                                 .count());
        },
        [sink](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), sink);
            std::fflush(sink);
        });
    const std::string command = "ReadConfigData";
    const std::string argument = "bench";

    for (auto _ : state)
        channel.handle(command, argument);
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
