#pragma once

// The storage's log lines while a test runs, so that a test can hold the storage to logging a
// reason for what it refused or passed over.

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cstring>

class LogCapture
{
public:
    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// The warnings of quillmoor.storage so far.
    const QStringList& warnings() const { return m_warnings; }
    /// Whether a warning holds every one of the fragments.
    bool warned(std::initializer_list<QString> fragments) const
    {
        return std::any_of(m_warnings.begin(), m_warnings.end(), [&](const QString& warning) {
            return std::all_of(fragments.begin(), fragments.end(),
                               [&](const QString& fragment) { return warning.contains(fragment); });
        });
    }
    void clear() { m_warnings.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && type == QtWarningMsg && context.category &&
            std::strcmp(context.category, "quillmoor.storage") == 0)
            s_current->m_warnings.append(message);
    }

    inline static LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_warnings;
};
