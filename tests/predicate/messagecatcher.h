// SPDX-License-Identifier: MIT
#ifndef CORVANE_TESTS_MESSAGECATCHER_H
#define CORVANE_TESTS_MESSAGECATCHER_H

#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

// Collects the warnings written while it exists, from any thread, and swallows every other
// message. Only one may exist at a time.
class MessageCatcher
{
public:
    MessageCatcher()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&MessageCatcher::handle);
    }
    ~MessageCatcher()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    Q_DISABLE_COPY_MOVE(MessageCatcher)

    QStringList warnings() const
    {
        QMutexLocker lock(&m_mutex);
        return m_warnings;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtWarningMsg || !s_current)
            return;
        QMutexLocker lock(&s_current->m_mutex);
        s_current->m_warnings.append(message);
    }

    static inline MessageCatcher *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_warnings;
};

#endif
