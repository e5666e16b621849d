#pragma once

// A real temporary folder for storage tests, with the few raw file operations the tests use
// to arrange and inspect it without going through the code under test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

class TempFolder
{
public:
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.path() + u'/' + relative; }

    /// Creates or replaces the file with exactly these bytes; false on failure.
    bool writeBytes(const QString& relative, const QByteArray& bytes) const
    {
        QFile file(path(relative));
        // flush() so that a full disk shows here rather than in a silent close().
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size() && file.flush();
    }

    /// The file's bytes; a null array when it cannot be read.
    QByteArray readBytes(const QString& relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool exists(const QString& relative) const
    {
        struct stat status = {};
        return ::lstat(QFile::encodeName(path(relative)).constData(), &status) == 0;
    }

    bool makeFolder(const QString& relative) const { return QDir().mkpath(path(relative)); }

    /// Sets the last-write time exactly; file-system clocks are too coarse to order writes.
    bool setWriteTime(const QString& relative, qint64 seconds, long nanoseconds = 0) const
    {
        const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path(relative)).constData(), times, 0) == 0;
    }

    /// The names of a folder's entries, sorted, hidden ones included.
    QStringList entries(const QString& relative = QString()) const
    {
        QStringList names =
            QDir(relative.isEmpty() ? path() : path(relative))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    /// The entries in the order the folder delivers them, each with whether it is a folder.
    std::vector<std::pair<QString, bool>> deliveryOrder(const QString& relative = QString()) const
    {
        std::vector<std::pair<QString, bool>> order;
        DIR* dir =
            ::opendir(QFile::encodeName(relative.isEmpty() ? path() : path(relative)).constData());
        if (!dir)
            return order;
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name != u"." && name != u"..")
                order.emplace_back(name, entry->d_type == DT_DIR);
        }
        ::closedir(dir);
        return order;
    }

    /// Every entry below the folder with its content ("<folder>" for folders), to show that
    /// an operation changed nothing anywhere.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> all;
        collect(QString(), &all);
        return all;
    }

private:
    void collect(const QString& relative, QMap<QString, QByteArray>* all) const
    {
        for (const QString& name : entries(relative)) {
            const QString entry = relative.isEmpty() ? name : relative + u'/' + name;
            // Through links, as the storage sees them; a pipe is never opened, which would wait
            // for a writer.
            struct stat status = {};
            const bool found = ::stat(QFile::encodeName(path(entry)).constData(), &status) == 0;
            if (found && S_ISDIR(status.st_mode)) {
                all->insert(entry, QByteArrayLiteral("<folder>"));
                collect(entry, all);
            } else if (found && !S_ISREG(status.st_mode)) {
                all->insert(entry, QByteArrayLiteral("<not a file>"));
            } else {
                all->insert(entry, readBytes(entry));
            }
        }
    }

    QTemporaryDir m_dir;
};
