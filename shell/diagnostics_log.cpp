#include "shell/diagnostics_log.h"

#include "shell/log_file.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace {

struct LogState
{
    QMutex mutex;
    std::string path;
    QtMessageHandler previous = nullptr;
    LogFile::Handle fd = LogFile::Closed;
    bool failed = false;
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

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogState& log = state();
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8();
        line += ' ';
        line += levelName(type);
        line += ' ';
        line += context.category ? context.category : "default";
        line += ": ";
        line += message.toUtf8().replace('\n', "\\n");
        line += '\n';
        QMutexLocker lock(&log.mutex);
        writeLine(log, line);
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
}

} // namespace DiagnosticsLog
