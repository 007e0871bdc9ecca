// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_SIGNALWATCHER_H
#define CORVANE_HW_SIGNALWATCHER_H

#include <QtCore/QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a Qt signal in the event loop: the handler only writes the
// signal number into a pipe, which a socket notifier reads.
class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

Q_SIGNALS:
    void signalled(int signal);

private Q_SLOTS:
    void onReadable();

private:
    QSocketNotifier *m_notifier = nullptr;
};

#endif
