// Saves version after version of several profiles through ProfileStore until it is killed.
// Usage: storage_save_storm <data folder> <profiles> <first sequence number>
// Writes one byte to stdout once every profile has been saved once, so that the killer knows
// the storm is under way.

#include "storage/profile_store.h"
#include "tests/storage/level_version.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <folder> <profiles> <first sequence>\n", argv[0]);
        return 2;
    }
    ProfileStore store(QString::fromLocal8Bit(argv[1]));
    const int profiles = std::atoi(argv[2]);
    quint64 sequence = std::strtoull(argv[3], nullptr, 10);
    bool announced = false;
    for (;;) {
        for (int p = 0; p < profiles; ++p) {
            if (!store.SaveLevelData(QStringLiteral("p%1").arg(p), LevelVersion::make(sequence++)))
                return 1;
        }
        if (!announced) {
            announced = ::write(STDOUT_FILENO, "R", 1) == 1;
            if (!announced)
                return 1;
        }
    }
}
