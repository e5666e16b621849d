// The diagnostics log's file through the Win32 implementation, on a folder of the wine prefix.
// (The POSIX one is tested through the log itself, natively.)

#include "shell/log_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

class LogFileWin32 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        m_folder = fs::temp_directory_path() / ("qlmr-log-" + std::to_string(random()));
        ASSERT_TRUE(fs::create_directories(m_folder));
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    std::string path(const char* name) const { return (m_folder / name).string(); }
    std::string contentOf(const char* name) const
    {
        std::ifstream in(m_folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_folder;
};

TEST_F(LogFileWin32, AppendsMovesAsideAndCuts)
{
    std::ofstream(m_folder / "quillmoor.log", std::ios::binary) << "earlier run\n";
    bool folderMissing = true;
    LogFile::Handle file = LogFile::open(path("quillmoor.log"), &folderMissing);
    ASSERT_NE(file, LogFile::Closed);
    EXPECT_FALSE(folderMissing);
    LogFile::write(file, "one\n");
    LogFile::write(file, "two\n");
    EXPECT_EQ(LogFile::size(file), 20);
    EXPECT_EQ(contentOf("quillmoor.log"), "earlier run\none\ntwo\n") << "appended, never over";

    LogFile::close(file);
    LogFile::moveAside(path("quillmoor.log"), path("quillmoor.log.1"));
    EXPECT_EQ(contentOf("quillmoor.log.1"), "earlier run\none\ntwo\n");
    EXPECT_FALSE(fs::exists(m_folder / "quillmoor.log"));

    file = LogFile::open(path("quillmoor.log"), &folderMissing);
    ASSERT_NE(file, LogFile::Closed);
    LogFile::write(file, "three\n");
    ASSERT_TRUE(LogFile::truncate(file));
    EXPECT_EQ(LogFile::size(file), 0);
    LogFile::write(file, "four\n");
    LogFile::close(file);
    EXPECT_EQ(contentOf("quillmoor.log"), "four\n") << "after a cut, writing starts at the end";
}

TEST_F(LogFileWin32, OpensNothingButAPlainFile)
{
    bool folderMissing = false;
    EXPECT_EQ(LogFile::open(path("missing\\quillmoor.log"), &folderMissing), LogFile::Closed);
    EXPECT_TRUE(folderMissing) << "a folder not made yet is tried again later";

    fs::create_directory(m_folder / "taken.log");
    EXPECT_EQ(LogFile::open(path("taken.log"), &folderMissing), LogFile::Closed);
    EXPECT_FALSE(folderMissing);

    // Something other than a plain file where the old log goes is left alone.
    std::ofstream(m_folder / "kept.log", std::ios::binary) << "kept";
    fs::create_directory(m_folder / "kept.log.1");
    LogFile::moveAside(path("kept.log"), path("kept.log.1"));
    EXPECT_EQ(contentOf("kept.log"), "kept");
    EXPECT_TRUE(fs::is_directory(m_folder / "kept.log.1"));
}

} // namespace
