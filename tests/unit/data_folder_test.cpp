#include "shell/data_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

/// Sets or clears an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value)
        : m_name(name),
          m_old(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                : std::nullopt)
    {
        set(value);
    }
    ~ScopedEnv() { set(m_old); }

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    std::optional<QByteArray> m_old;
};

TEST(DataFolder, IsFormedFromTheBaseFolderUnchanged)
{
    const QString home = QDir::homePath();
    struct Case
    {
        std::optional<QByteArray> appData, xdgDataHome;
        QString expected;
    } cases[] = {
        {"/tmp/roaming", std::nullopt, "/tmp/roaming/Orvanta Games/Quillmoor"},
        // A base that ends in a separator is joined as it is.
        {"/tmp/roaming/", "/x", "/tmp/roaming//Orvanta Games/Quillmoor"},
        {"/tmp/r\xc3\xb6\xc3\xb6m", std::nullopt,
         QString::fromUtf8("/tmp/r\xc3\xb6\xc3\xb6m/Orvanta Games/Quillmoor")},
        {std::nullopt, "/data/home", "/data/home/Orvanta Games/Quillmoor"},
        {"", "/data/home", "/data/home/Orvanta Games/Quillmoor"},
        {std::nullopt, std::nullopt, home + "/.local/share/Orvanta Games/Quillmoor"},
        // A relative XDG_DATA_HOME is not a valid base.
        {std::nullopt, "relative/path", home + "/.local/share/Orvanta Games/Quillmoor"},
    };
    for (const Case& c : cases) {
        ScopedEnv appData("APPDATA", c.appData);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(dataFolderPath(QStringLiteral("Quillmoor")), c.expected)
            << c.appData.value_or("(unset)").toStdString();
    }
}

TEST(DataFolder, IsCreatedWithItsParentsAndAnExistingOneIsLeftAlone)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString path = base.path() + "/a b/Orvanta Games/Quillmoor";
    ASSERT_TRUE(makeSureFolderExists(path));
    EXPECT_TRUE(QDir(path).exists());

    QFile keep(path + "/hs.dat");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("kept");
    keep.close();
    EXPECT_TRUE(makeSureFolderExists(path));
    EXPECT_TRUE(QFile::exists(path + "/hs.dat"));
}

TEST(DataFolder, AFolderThatCannotBeCreatedIsReportedNotFatal)
{
    QTemporaryDir base;
    QFile blocker(base.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(makeSureFolderExists(base.path() + "/file/Quillmoor"));
}

} // namespace
