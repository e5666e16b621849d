// Replaces version after version of several files through FileSystem until it is killed.
// Usage: file_storm <folder> <files> <first sequence number>
// Writes one byte to its output once every file has been replaced once, so that the killer
// knows the storm is under way. file_storm exit: ends at once (a process that has ended).

#include "storage/file_system.h"
#include "tests/storage/file_versions.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "exit")
        return 0;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <folder> <files> <first sequence>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int files = std::atoi(argv[2]);
    std::uint64_t sequence = std::strtoull(argv[3], nullptr, 10);
    bool announced = false;
    for (;;) {
        for (int f = 0; f < files; ++f) {
            const FileSystem::Outcome outcome = FileSystem::replaceFile(
                folder + "/p" + std::to_string(f) + ".xml", FileVersions::make(sequence++));
            if (!outcome.done()) {
                std::fprintf(stderr, "file_storm: %s\n", outcome.reason.c_str());
                return 1;
            }
        }
        if (!announced) {
            announced = std::fwrite("R", 1, 1, stdout) == 1 && std::fflush(stdout) == 0;
            if (!announced)
                return 1;
        }
    }
}
