#include "shell/diagnostics_log.h"

#include "shell/log_file.h"
#include "shell/repeat_folding.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace {

struct LogState
{
    QMutex mutex;
    std::string path;
    QtMessageHandler previous = nullptr;
    LogFile::Handle fd = LogFile::Closed;
    bool failed = false;
    RepeatFolding repeats;
    QElapsedTimer clock;
};

LogState& state()
{
    static LogState log;
    return log;
}

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "error";
    case QtFatalMsg:
        return "fatal";
    case QtInfoMsg:
        return "info";
    case QtDebugMsg:
        break;
    }
    return "debug";
}

void writeLine(LogState& log, const QByteArray& line)
{
    if (log.failed)
        return;
    if (log.fd == LogFile::Closed) {
        bool folderMissing = false;
        log.fd = LogFile::open(log.path, &folderMissing);
        if (log.fd == LogFile::Closed) {
            // A data folder not made yet is tried again with the next message; anything else
            // (a link, a folder in the log's place) is given up for the run.
            log.failed = !folderMissing;
            return;
        }
    }
    const std::int64_t size = LogFile::size(log.fd);
    if (size >= 0 && size + line.size() > DiagnosticsLog::MaxBytes) {
        // Start afresh; the last full file stays beside it for whoever reads it.
        LogFile::close(log.fd);
        LogFile::moveAside(log.path, log.path + ".1");
        bool folderMissing = false;
        log.fd = LogFile::open(log.path, &folderMissing);
        if (log.fd == LogFile::Closed) {
            log.failed = true;
            return;
        }
        // An old file that could not be moved aside is cut instead: the log never outgrows its
        // limit.
        if (!LogFile::truncate(log.fd))
            log.failed = true;
    }
    LogFile::write(log.fd, std::string_view(line.constData(), std::size_t(line.size())));
}

/// Writes the lines the folding of repeats gave, each "source: text", with the time before it.
void writeLines(LogState& log, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8();
    for (const std::string& text : lines) {
        QByteArray line = now;
        line += ' ';
        line += QByteArray::fromStdString(text);
        line += '\n';
        writeLine(log, line);
    }
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogState& log = state();
    if (type != QtDebugMsg && type != QtInfoMsg) {
        std::string source = levelName(type);
        source += ' ';
        source += context.category ? context.category : "default";
        const QByteArray text = message.toUtf8().replace('\n', "\\n");
        QMutexLocker lock(&log.mutex);
        writeLines(log, log.repeats.take(
                            source, std::string_view(text.constData(), std::size_t(text.size())),
                            log.clock.elapsed()));
    }
    if (log.previous)
        log.previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

namespace DiagnosticsLog {

void install(const QString& folder)
{
    LogState& log = state();
    {
        QMutexLocker lock(&log.mutex);
        if (!log.clock.isValid())
            log.clock.start();
#ifdef Q_OS_WIN
        log.path = (folder + u'/' + FileName).toStdString();
#else
        log.path = QFile::encodeName(folder + u'/' + FileName).toStdString();
#endif
        LogFile::close(log.fd);
        log.fd = LogFile::Closed;
        log.failed = false;
    }
    const QtMessageHandler previous = qInstallMessageHandler(handler);
    if (previous != handler)
        log.previous = previous;
    // A flood that stopped is counted out even when nothing is logged after it.
    static QPointer<QTimer> repeatsTimer;
    if (!repeatsTimer && QCoreApplication::instance()) {
        repeatsTimer = new QTimer(QCoreApplication::instance());
        repeatsTimer->setInterval(int(RepeatFolding::QuietAfterMs));
        QObject::connect(repeatsTimer, &QTimer::timeout, [] {
            LogState& current = state();
            QMutexLocker lock(&current.mutex);
            writeLines(current, current.repeats.due(current.clock.elapsed()));
        });
        repeatsTimer->start();
    }
}

void flushRepeats()
{
    LogState& log = state();
    QMutexLocker lock(&log.mutex);
    writeLines(log, log.repeats.flush());
}

} // namespace DiagnosticsLog
