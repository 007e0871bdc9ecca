// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_REMOTECONTROL_H
#define CORVANE_HW_REMOTECONTROL_H

#include "machinecontrol.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtNetwork/QLocalSocket>

#include <optional>

class EventPrinter;
class Output;
class QIODevice;

// The fake machine of a running application, reached through the socket it serves when
// CORVANE_FAKEHW_CONTROL names one. Calls wait for their answer (this process has nothing
// else to do meanwhile); the application's notifications are printed as they arrive, also
// while a call waits. Commands that read the machine run against a snapshot of it.
//
// Only a process of the same user is talked to, and what it sends is bounded line by line: a
// snapshot comes in parts that go straight to a file.
class RemoteControl : public QObject, public MachineControl
{
    Q_OBJECT
public:
    // The longest line taken from the application; a longer one ends the connection.
    static constexpr qsizetype maxLineLength = 16 * 1024 * 1024;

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
    void end(const QString &reason);
    QString lostConnection() const;
    QJsonObject call(const QString &name, const QJsonObject &args) override;
    // The same, with the parts of a long reply written to parts as they arrive.
    QJsonObject call(const QString &name, const QJsonObject &args, QIODevice *parts);

    EventPrinter &m_printer;
    Output &m_out;
    QLocalSocket m_socket;
    QByteArray m_pending;
    // The call under way: its id, its answer once it came, where its parts go.
    int m_awaited = 0;
    std::optional<QJsonObject> m_reply;
    QIODevice *m_parts = nullptr;
    bool m_progress = false;
    bool m_greeted = false;
    int m_version = 0;
    int m_nextId = 1;
    // Why the connection ended: as the application told it, or as this side decided.
    QString m_endReason;
    QString m_ownReason;
    bool m_opening = false;
    QString m_failure;
};

#endif
