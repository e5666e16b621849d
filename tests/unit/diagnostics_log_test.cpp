#include "shell/diagnostics_log.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcTest, "quillmoor.test")

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The handler is the process's; one test drives it through its cases in order.
TEST(DiagnosticsLog, KeepsWarningsInASizeLimitedFileAndNeverWritesThroughALink)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString log = folder.filePath(DiagnosticsLog::FileName);
    const QString outside = folder.filePath("outside.txt");
    ASSERT_TRUE(QFile(outside).open(QIODevice::WriteOnly));

    // Planted before the first message: the log is a link to a file elsewhere.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(log).constData()),
              0);
    DiagnosticsLog::install(folder.path());
    qCWarning(lcTest) << "through the link";
    EXPECT_EQ(contentOf(outside), QByteArray());

    // Once the folder is sound again the log is not reopened in this run: a refused log stays
    // refused rather than racing whoever planted the link.
    ASSERT_TRUE(QFile::remove(log));
    qCWarning(lcTest) << "after the link";
    EXPECT_FALSE(QFileInfo::exists(log));
}

TEST(DiagnosticsLog, RotatesAtItsLimitAndKeepsOnlyWarningsAndErrors)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DiagnosticsLog::install(folder.path());
    const QString log = folder.filePath(DiagnosticsLog::FileName);

    qCDebug(lcTest) << "a step";
    qCInfo(lcTest) << "a note";
    EXPECT_FALSE(QFileInfo::exists(log)) << "nothing worth keeping was said yet";

    qCWarning(lcTest) << "first\nof two lines";
    qCCritical(lcTest) << "second";
    const QByteArray start = contentOf(log);
    EXPECT_TRUE(start.contains(" warning quillmoor.test: first\\nof two lines\n")) << start.data();
    EXPECT_TRUE(start.contains(" error quillmoor.test: second\n")) << start.data();
    EXPECT_EQ(start.count('\n'), 2);

    // Each line its own message (letters, not numbers, tell them apart), so that none is folded.
    for (int i = 0; i < 300; ++i) {
        const QString tag = QString(QChar(u'a' + i / 26)) + QChar(u'a' + i % 26);
        qCWarning(lcTest).noquote() << tag + QString(2000, u'x');
    }
    EXPECT_LE(QFileInfo(log).size(), DiagnosticsLog::MaxBytes);
    EXPECT_GT(QFileInfo(log).size(), 0);
    EXPECT_LE(QFileInfo(log + ".1").size(), DiagnosticsLog::MaxBytes);
    EXPECT_GT(QFileInfo(log + ".1").size(), DiagnosticsLog::MaxBytes / 2);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST(DiagnosticsLog, AFloodOfOneWarningLeavesTheEarlierLinesAndACount)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DiagnosticsLog::install(folder.path());
    const QString log = folder.filePath(DiagnosticsLog::FileName);

    qCCritical(lcTest) << "what explains the bug report";
    for (int i = 0; i < 25'000; ++i) {
        qCWarning(lcTest).noquote() << "config.dat is missing, try" << i;
        qCWarning(lcTest).noquote() << "the built-in configuration is used";
    }
    DiagnosticsLog::flushRepeats();

    const QByteArray text = contentOf(log);
    EXPECT_TRUE(text.contains("error quillmoor.test: what explains the bug report\n"))
        << text.data();
    EXPECT_TRUE(text.contains("warning quillmoor.test: ... and 24995 more like \"config.dat is "
                              "missing, try 0\"\n"))
        << text.data();
    EXPECT_TRUE(text.contains("warning quillmoor.test: ... and 24995 more like \"the built-in "
                              "configuration is used\"\n"))
        << text.data();
    EXPECT_EQ(text.count('\n'), 1 + 2 * 5 + 2);
    EXPECT_FALSE(QFileInfo::exists(log + ".1"));
}

QStringList& passedOn()
{
    static QStringList lines;
    return lines;
}

// A log file that cannot be written (here a folder stands in its place; on a full disk every
// write fails) costs standard error nothing: every line still goes where it went before.
TEST(DiagnosticsLog, ALogThatCannotBeWrittenStillPassesEveryLineOn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(DiagnosticsLog::FileName));
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            passedOn().append(message);
        });
    DiagnosticsLog::install(folder.path());
    qCWarning(lcTest) << "Your progress could not be saved";
    qCWarning(lcTest) << "and again";
    qInstallMessageHandler(before);
    EXPECT_EQ(passedOn(), (QStringList{"Your progress could not be saved", "and again"}));
    EXPECT_TRUE(QFileInfo(folder.filePath(DiagnosticsLog::FileName)).isDir());
}

} // namespace
