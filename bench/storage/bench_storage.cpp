// The storage commands against what the same work costs with plain system calls: listing a
// folder and stat-ing its profiles, and writing (write, fsync, rename) or reading a 1 MB level.
// A save keeps the level it replaces in the data folder's history; what that costs is the save
// against the same write without it.

#include "storage/file_handler.h"
#include "storage/profile_store.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

/// A data folder holding count profiles, made once per count and kept for the whole run.
const QTemporaryDir& profileFolder(int count)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& folder = folders[count];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < count; ++i) {
            QFile file(folder->path() + QStringLiteral("/Player%1.xml").arg(i, 5, 10, QChar(u'0')));
            if (!file.open(QIODevice::WriteOnly) || file.write("<level/>\r\n") != 10)
                std::abort();
        }
    }
    return *folder;
}

void BM_GetPlayerList(benchmark::State& state)
{
    const ProfileStore store(profileFolder(int(state.range(0))).path());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.GetPlayerList());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetPlayerList)->Arg(10)->Arg(1'000)->Arg(10'000)->Complexity(benchmark::oN);

// The floor: one pass of readdir, a suffix test and a stat per profile, keeping the newest.
void BM_GetPlayerList_Floor(benchmark::State& state)
{
    const std::string folder =
        QFile::encodeName(profileFolder(int(state.range(0))).path()).toStdString();
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.c_str());
        std::vector<std::string> names;
        timespec newest{};
        std::size_t newestIndex = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::size_t length = std::strlen(entry->d_name);
            if (entry->d_type == DT_DIR || length < 4 ||
                ::strcasecmp(entry->d_name + length - 4, ".xml") != 0)
                continue;
            const std::string path = folder + '/' + entry->d_name;
            struct stat status = {};
            if (::stat(path.c_str(), &status) == 0 && (status.st_mtim.tv_sec > newest.tv_sec ||
                                                       (status.st_mtim.tv_sec == newest.tv_sec &&
                                                        status.st_mtim.tv_nsec > newest.tv_nsec))) {
                newest = status.st_mtim;
                newestIndex = names.size();
            }
            names.emplace_back(entry->d_name, length);
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(names.data());
        benchmark::DoNotOptimize(newestIndex);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetPlayerList_Floor)->Arg(10)->Arg(1'000)->Arg(10'000)->Complexity(benchmark::oN);

constexpr int kLevelBytes = 1024 * 1024;

/// A level document of 1 MB, as the game would send it.
QString levelDocument()
{
    QString level = QStringLiteral("<level>");
    while (level.size() < kLevelBytes - 8)
        level += QStringLiteral("<tile x=\"%1\" kind=\"grass\"/>").arg(level.size() % 977);
    level.truncate(kLevelBytes - 8);
    return level + QStringLiteral("</level>");
}

QTemporaryDir& levelFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// As the game saves: from the third save on, the history holds as many 1 MB levels as its
// 4 MiB allow, so that each save links one in and prunes the oldest.
void BM_SaveLevelData_1MB(benchmark::State& state)
{
    ProfileStore store(levelFolder().path());
    const QString level = levelDocument();
    for (auto _ : state) {
        if (!store.SaveLevelData(QStringLiteral("bench"), level))
            state.SkipWithError("the save failed");
    }
    state.SetBytesProcessed(state.iterations() * kLevelBytes);
}
BENCHMARK(BM_SaveLevelData_1MB)->UseRealTime();

// The same write without the history, as saves went before it.
void BM_SaveLevelData_1MB_NoHistory(benchmark::State& state)
{
    const QString path = levelFolder().path() + QStringLiteral("/nohistory.xml");
    const QString level = levelDocument();
    for (auto _ : state) {
        if (!FileHandler::WriteWholeFile(path, level, FileHandler::LineEnd::CrLf))
            state.SkipWithError("the save failed");
    }
    state.SetBytesProcessed(state.iterations() * kLevelBytes);
}
BENCHMARK(BM_SaveLevelData_1MB_NoHistory)->UseRealTime();

// The floor: the same bytes written to a new file, flushed and renamed over the old one. With
// the argument 1 the folder is flushed as well, which a rename needs to survive a power cut and
// which the store pays.
void BM_SaveLevelData_Floor(benchmark::State& state)
{
    const bool flushFolder = state.range(0) != 0;
    const std::string folder = QFile::encodeName(levelFolder().path()).toStdString();
    const std::string target = folder + "/floor.xml";
    const std::string temporary = folder + "/floor.tmp";
    const QByteArray bytes = (levelDocument() + QStringLiteral("\r\n")).toUtf8();
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, bytes.constData(), std::size_t(bytes.size())) != bytes.size() ||
            ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temporary.c_str(), target.c_str()) != 0)
            state.SkipWithError("the plain save failed");
        if (!flushFolder)
            continue;
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0 || ::fsync(dir) != 0 || ::close(dir) != 0)
            state.SkipWithError("the folder flush failed");
    }
    state.SetBytesProcessed(state.iterations() * kLevelBytes);
}
BENCHMARK(BM_SaveLevelData_Floor)->ArgName("flushFolder")->Arg(0)->Arg(1)->UseRealTime();

void BM_LoadLevelData_1MB(benchmark::State& state)
{
    ProfileStore store(levelFolder().path());
    if (!store.SaveLevelData(QStringLiteral("bench"), levelDocument()))
        state.SkipWithError("the save failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.LoadLevelData(QStringLiteral("BENCH")));
    state.SetBytesProcessed(state.iterations() * kLevelBytes);
}
BENCHMARK(BM_LoadLevelData_1MB);

// The floor: open, size, read into a fresh buffer, close. With the argument 1 the bytes are
// decoded by Qt's UTF-8 decoder as well: the least a load that answers with a QString does.
void BM_LoadLevelData_Floor(benchmark::State& state)
{
    const bool decode = state.range(0) != 0;
    ProfileStore store(levelFolder().path());
    if (!store.SaveLevelData(QStringLiteral("bench"), levelDocument()))
        state.SkipWithError("the save failed");
    const std::string path = QFile::encodeName(levelFolder().path()).toStdString() + "/bench.xml";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status = {};
        ::fstat(fd, &status);
        std::unique_ptr<char[]> buffer(new char[std::size_t(status.st_size)]);
        const ssize_t got = ::read(fd, buffer.get(), std::size_t(status.st_size));
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
        if (decode)
            benchmark::DoNotOptimize(QString::fromUtf8(buffer.get(), got));
    }
    state.SetBytesProcessed(state.iterations() * kLevelBytes);
}
BENCHMARK(BM_LoadLevelData_Floor)->ArgName("decode")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
