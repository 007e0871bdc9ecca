// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECONTROLSERVER_H
#define CORVANE_BACKENDS_FAKE_FAKECONTROLSERVER_H

#include "fakecontrolbudget.h"
#include "fakecontrolchannel.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <map>
#include <memory>

class QIODevice;

namespace Corvane {
namespace Backends {
namespace Fake {

class FakeManager;

// Serves the controls of a fake machine on a local socket, one JSON object a line each way:
// a client sends {"id": N, "call": NAME, "args": {...}} and gets {"id": N, "ok": ..., ...}
// back; every client also gets the machine's notifications as {"event": NAME, ...} lines.
// Only the calls of a fixed table exist, each one control of the machine; nothing a client
// sends is executed or used as a path.
//
// No client can make the application wait or grow without bound: clients of another user
// are refused, lines are limited in length, a long reply (the machine's snapshot) is written
// in pieces as the client reads it, a client that lets its output pile up is dropped, what
// the controls may make the machine store is limited (FakeControlBudget), and an idle client
// gives its place to a new one when the clients are many. A client that is closed for a
// reason gets it as {"error": ...} first.
//
// The socket itself is a module's (fakecontrolchannel.h), loaded the first time a machine is
// served, so that an application that serves none never loads Qt's network module.
class FakeControlServer : public QObject
{
    Q_OBJECT
public:
    // The longest line a client may send, the most output queued for one client, and the
    // most clients at once.
    static constexpr qsizetype maxLineLength = 64 * 1024;
    static constexpr qint64 maxQueuedOutput = 4 * 1024 * 1024;
    static constexpr int maxClients = 16;

    struct Limits
    {
        qsizetype lineLength = maxLineLength;
        qint64 queuedOutput = maxQueuedOutput;
        int clients = maxClients;
        // A client that connected, sent a line or read some of a long reply this recently, in
        // milliseconds, is busy: it keeps its place when a new client finds all places taken.
        int busyTime = 5000;
        // A line begun and not grown for this long, in milliseconds, closes its connection.
        int unfinishedLineTime = 10000;
        FakeControlBudget::Limits stored;
    };

    // Serves machine on the path named by CORVANE_FAKEHW_CONTROL when it is set and machine
    // belongs to the application's main thread; warns and does nothing when the path is not
    // safe to serve on or the socket's module cannot be loaded.
    static void serveIfAsked(FakeManager *machine);

    FakeControlServer(FakeManager *machine, const QString &path);
    FakeControlServer(FakeManager *machine, const QString &path, const Limits &limits);
    ~FakeControlServer() override;

    bool isListening() const;
    // Why the path cannot be served on; empty when it can.
    static QString pathProblem(const QString &path);
    // Where the socket's module is looked for, in order: beside the shared library, below the
    // prefix of a program that carries the library's objects, and for the programs of this
    // build tree, where the build made it.
    static QStringList modulePaths();

private Q_SLOTS:
    void onNewConnection();
    void onReadyRead();
    void onBytesWritten();
    void onDeviceAdded(const QString &udi);
    void onDeviceRemoved(const QString &udi);
    void continueLongReplies();
    void closeUnfinishedLines();

private:
    struct Client;
    struct LongReply;

    Client *find(QIODevice *socket) const;
    bool makeRoom();
    void processInput(QIODevice *socket);
    void handleLine(QIODevice *socket, const QByteArray &line);
    QJsonObject call(QIODevice *socket, const QString &name, const QJsonObject &args);
    void startLongReply(QIODevice *socket, const QJsonValue &id, bool inParts);
    void continueLongReply(QIODevice *socket, const QElapsedTimer &slice);
    void send(QIODevice *socket, const QJsonObject &object);
    void sendLine(QIODevice *socket, const QByteArray &line);
    void onDisconnected(QIODevice *socket);
    void drop(QIODevice *socket);
    void close(QIODevice *socket, const QString &reason);
    void sayGoodbye(QIODevice *socket, const QByteArray &prefix, const QString &reason);
    void broadcast(const QJsonObject &event);
    void listenToMachine();
    void listenToDevice(const QString &udi);

    FakeManager *m_machine;
    std::unique_ptr<FakeControlTransport> m_transport; // null when the module is missing
    Limits m_limits;
    FakeControlBudget m_budget;
    // Ordered, so that long replies take turns in a fixed order.
    std::map<QIODevice *, std::unique_ptr<Client>> m_clients;
    quintptr m_lastContinued = 0; // the client whose long reply went on last
    QTimer m_longReplyTimer;
    QTimer m_unfinishedLineTimer;
    bool m_listening = false;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
