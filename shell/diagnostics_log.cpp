#include "diagnostics_log.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LogState
{
    QMutex mutex;
    QByteArray path;
    QtMessageHandler previous = nullptr;
    int fd = -1;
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

/// The log's file, opened for appending; never a link or anything but a plain file, since the
/// data folder is not ours alone.
int openLog(const QByteArray& path)
{
    const int fd =
        ::open(path.constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return -1;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

void writeLine(LogState& log, const QByteArray& line)
{
    if (log.failed)
        return;
    if (log.fd < 0) {
        log.fd = openLog(log.path);
        if (log.fd < 0) {
            // A data folder not made yet is tried again with the next message; anything else
            // (a link, a folder in the log's place) is given up for the run.
            log.failed = errno != ENOENT;
            return;
        }
    }
    struct stat status = {};
    if (::fstat(log.fd, &status) == 0 && status.st_size + line.size() > DiagnosticsLog::MaxBytes) {
        // Start afresh; the last full file stays beside it for whoever reads it.
        ::close(log.fd);
        const QByteArray old = log.path + ".1";
        struct stat oldStatus = {};
        if (::lstat(old.constData(), &oldStatus) != 0 || S_ISREG(oldStatus.st_mode))
            ::rename(log.path.constData(), old.constData());
        log.fd = openLog(log.path);
        if (log.fd < 0) {
            log.failed = true;
            return;
        }
        // An old file that could not be moved aside is cut instead: the log never outgrows its
        // limit.
        if (::ftruncate(log.fd, 0) != 0)
            log.failed = true;
    }
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n =
            ::write(log.fd, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += n;
    }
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
        log.path = QFile::encodeName(folder + u'/' + FileName);
        if (log.fd >= 0)
            ::close(log.fd);
        log.fd = -1;
        log.failed = false;
    }
    const QtMessageHandler previous = qInstallMessageHandler(handler);
    if (previous != handler)
        log.previous = previous;
}

} // namespace DiagnosticsLog
