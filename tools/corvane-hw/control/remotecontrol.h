// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_REMOTECONTROL_H
#define CORVANE_HW_REMOTECONTROL_H

#include "machinecontrol.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtNetwork/QLocalSocket>

class EventPrinter;
class Output;

// The fake machine of a running application, reached through the socket it serves when
// CORVANE_FAKEHW_CONTROL names one. Calls wait for their answer (this process has nothing
// else to do meanwhile); the application's notifications are printed as they arrive, also
// while a call waits. Commands that read the machine run against a snapshot of it.
class RemoteControl : public QObject, public MachineControl
{
    Q_OBJECT
public:
    RemoteControl(EventPrinter &printer, Output &output, QObject *parent = nullptr);
    ~RemoteControl() override;

    // Connects and waits for the application's greeting; false with the reason otherwise.
    bool open(const QString &path, QString *error);
    // Asks for the events of the devices matching predicate only (all for an empty one).
    bool watch(const QString &predicate, QString *error);
    bool isOpen() const;
    // Prints the notifications that have arrived, waiting up to milliseconds for more.
    void drain(int milliseconds);

    DeviceState describe(const QString &udi) override;
    QString machineFile() override;
    void read(const std::function<void()> &command) override;
    void settle() override;

    QString failure() const override { return m_failure; }

Q_SIGNALS:
    void closed();

private Q_SLOTS:
    void onReadyRead();

private:
    void processPending();
    QJsonObject call(const QString &name, const QJsonObject &args) override;

    EventPrinter &m_printer;
    Output &m_out;
    QLocalSocket m_socket;
    QByteArray m_pending;
    QHash<int, QJsonObject> m_replies;
    bool m_greeted = false;
    int m_nextId = 1;
    QString m_failure;
};

#endif
