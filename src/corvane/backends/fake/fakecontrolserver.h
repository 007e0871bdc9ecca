#ifndef CORVANE_BACKENDS_FAKE_FAKECONTROLSERVER_H
#define CORVANE_BACKENDS_FAKE_FAKECONTROLSERVER_H

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <corvane/predicate/predicate.h>

class QLocalServer;
class QLocalSocket;

namespace Corvane {
namespace Backends {
namespace Fake {

class FakeManager;

// Serves the controls of a fake machine on a local socket, one JSON object a line each way:
// a client sends {"id": N, "call": NAME, "args": {...}} and gets {"id": N, "ok": ..., ...}
// back; every client also gets the machine's notifications as {"event": NAME, ...} lines.
// Only the calls of a fixed table exist, each one control of the machine; nothing a client
// sends is executed or used as a path. Clients of another user are refused, lines are limited
// in length, and a client that does not read its answers is dropped before its queue grows
// large, so that the application never waits for one.
class FakeControlServer : public QObject
{
    Q_OBJECT
public:
    // The longest line a client may send, and the most output queued for one client.
    static constexpr qsizetype maxLineLength = 64 * 1024;
    static constexpr qint64 maxQueuedOutput = 4 * 1024 * 1024;
    static constexpr int maxClients = 16;

    // Serves machine on the path named by CORVANE_FAKEHW_CONTROL when it is set and machine
    // belongs to the application's main thread; warns and does nothing when the path is not
    // safe to serve on.
    static void serveIfAsked(FakeManager *machine);

    FakeControlServer(FakeManager *machine, const QString &path);
    ~FakeControlServer() override;

    bool isListening() const;
    // Why the path cannot be served on; empty when it can.
    static QString pathProblem(const QString &path);

private Q_SLOTS:
    void onNewConnection();
    void onReadyRead();
    void onDisconnected();
    void onDeviceAdded(const QString &udi);
    void onDeviceRemoved(const QString &udi);

private:
    struct Client
    {
        QByteArray pending;
        bool filtered = false;
        Corvane::Predicate query;
        QSet<QString> matching;
    };

    void handleLine(QLocalSocket *socket, const QByteArray &line);
    QJsonObject call(QLocalSocket *socket, const QString &name, const QJsonObject &args);
    void send(QLocalSocket *socket, const QJsonObject &object);
    void drop(QLocalSocket *socket);
    void broadcast(const QJsonObject &event);
    void listenToMachine();
    void listenToDevice(const QString &udi);
    QString snapshot() const;

    FakeManager *m_machine;
    QLocalServer *m_server;
    QHash<QLocalSocket *, Client> m_clients;
    bool m_listening = false;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
