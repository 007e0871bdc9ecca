// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECONTROLSOCKETSERVER_H
#define CORVANE_BACKENDS_FAKE_FAKECONTROLSOCKETSERVER_H

#include "fakecontrolchannel.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

class QLocalServer;
class QLocalSocket;

namespace Corvane {
namespace Backends {
namespace Fake {

// The socket's half of the control socket (fakecontrolchannel.h), in the module loaded on
// demand: a local socket where each client sends one JSON object a line, {"id": N, "call":
// NAME, "args": {...}}, and gets the handler's reply back with the same id; every client also
// gets the notifications the handler wants it to hear. Clients of another user are refused,
// lines are limited in length, and a client that does not read its answers is dropped before
// its queue grows large, so that the application never waits for one.
class FakeControlSocketServer : public QObject, public FakeControlSocket
{
    Q_OBJECT
public:
    FakeControlSocketServer(FakeControlHandler *handler, const QString &path);
    ~FakeControlSocketServer() override;

    bool isListening() const override;
    void broadcast(const QJsonObject &event) override;

private Q_SLOTS:
    void onNewConnection();
    void onReadyRead();
    void onDisconnected();

private:
    void handleLine(QLocalSocket *socket, const QByteArray &line);
    void send(QLocalSocket *socket, const QJsonObject &object);
    void drop(QLocalSocket *socket);
    static FakeControlClient clientOf(QLocalSocket *socket)
    {
        return reinterpret_cast<FakeControlClient>(socket);
    }

    FakeControlHandler *m_handler;
    QLocalServer *m_server;
    // Each client's bytes read and not yet a whole line.
    QHash<QLocalSocket *, QByteArray> m_pending;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
