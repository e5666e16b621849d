#include "player/app_scheme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

class AppSchemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        app = QFileInfo(root.path()).canonicalFilePath() + "/app";
        touch(app + "/QLMR.swf");
        touch(app + "/ruffle/ruffle.js");
        touch(root.path() + "/secret.txt");
        touch(root.path() + "/app-other/x.swf");
        QDir().mkpath(app + "/folder");
        QFile::link(root.path() + "/secret.txt", app + "/escape.swf");
        QFile::link(app + "/QLMR.swf", app + "/alias.swf");
        handler = std::make_unique<AppSchemeHandler>(app);
    }

    QTemporaryDir root;
    QString app;
    std::unique_ptr<AppSchemeHandler> handler;
};

TEST_F(AppSchemeTest, ServesFilesInsideTheApplicationFolder)
{
    EXPECT_EQ(handler->resolve("/QLMR.swf"), app + "/QLMR.swf");
    EXPECT_EQ(handler->resolve("/ruffle/ruffle.js"), app + "/ruffle/ruffle.js");
    // A link that stays inside is followed to its target.
    EXPECT_EQ(handler->resolve("/alias.swf"), app + "/QLMR.swf");
}

TEST_F(AppSchemeTest, RefusesEverythingElse)
{
    const char* refused[] = {
        "/../secret.txt",
        "/ruffle/../../secret.txt",
        "/./QLMR.swf",
        "//QLMR.swf",
        "/ruffle//ruffle.js",
        "QLMR.swf",
        "/ruffle\\ruffle.js",
        "/escape.swf",
        "/folder",
        "/missing.swf",
        "/../app-other/x.swf",
        "",
        "/",
        "/ruffle/",
    };
    for (const char* path : refused)
        EXPECT_EQ(handler->resolve(QString::fromUtf8(path)), QString()) << path;
    EXPECT_EQ(handler->resolve(QStringLiteral("/QLMR.swf") + QChar(0)), QString());
    EXPECT_EQ(handler->resolve(root.path() + "/secret.txt"), QString());
}

TEST_F(AppSchemeTest, NamesOnlyFilesInsideTheFolderWithAUrl)
{
    EXPECT_EQ(handler->urlFor(app + "/QLMR.swf"), "qlmr://app/QLMR.swf");
    EXPECT_EQ(handler->urlFor(root.path() + "/secret.txt"), QString());
    EXPECT_EQ(handler->urlFor(app + "/../secret.txt"), QString());
    EXPECT_EQ(handler->urlFor(root.path() + "/app-other/x.swf"), QString());
}

TEST(AppSchemeMime, TypesTheFilesThePlayerLoads)
{
    EXPECT_EQ(AppSchemeHandler::mimeTypeFor("core.wasm"), "application/wasm");
    EXPECT_EQ(AppSchemeHandler::mimeTypeFor("ruffle.js"), "text/javascript");
    EXPECT_EQ(AppSchemeHandler::mimeTypeFor("QLMR.SWF"), "application/x-shockwave-flash");
    EXPECT_EQ(AppSchemeHandler::mimeTypeFor("unknown.bin"), "application/octet-stream");
}

} // namespace
