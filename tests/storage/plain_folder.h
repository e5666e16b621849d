#pragma once

// A fresh folder of the system's temporary folder for the tests of the file operations, on every
// platform (natively on Linux, cross-built under wine for Windows), with the few raw operations
// the tests use to arrange and inspect it without the code under test.

#include "storage/file_system.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <system_error>

namespace fs = std::filesystem;
using FileSystem::Outcome;
using Kind = Outcome::Kind;

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

inline std::string utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline fs::path pathOf(const std::string& text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

inline const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Done:
        return "done";
    case Kind::Missing:
        return "missing";
    case Kind::Refused:
        return "refused";
    case Kind::Failed:
        return "failed";
    }
    return "?";
}

/// A fresh folder of its own under the system's temporary folder, removed at the end.
class Folder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        m_root = fs::temp_directory_path() /
                 ("qlmr-files-" + std::to_string(random()) + "-" + std::to_string(random()));
        ASSERT_TRUE(fs::create_directories(m_root));
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Read-only files of a test must not keep the folder.
        for (const auto& entry : fs::recursive_directory_iterator(m_root, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_root, ignored);
    }

    std::string path(const std::string& name = {}) const
    {
        return name.empty() ? utf8(m_root) : utf8(m_root) + "/" + name;
    }
    void put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(pathOf(path(name)), std::ios::binary);
        out << bytes;
    }
    std::string contentOf(const std::string& name) const
    {
        std::ifstream in(pathOf(path(name)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    /// The names of the entries of the folder, or of one of its folders, sorted.
    std::set<std::string> names(const std::string& folder = {}) const
    {
        std::set<std::string> all;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(pathOf(path(folder)), error))
            all.insert(utf8(entry.path().filename()));
        return all;
    }

    fs::path m_root;
};

inline ::testing::AssertionResult is(const Outcome& outcome, Kind kind)
{
    if (outcome.kind == kind)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << kindName(outcome.kind) << " (" << outcome.reason << ") instead of " << kindName(kind);
}
