// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECONTROLSOCKETSERVER_H
#define CORVANE_BACKENDS_FAKE_FAKECONTROLSOCKETSERVER_H

#include "fakecontrolchannel.h"

class QLocalServer;

namespace Corvane {
namespace Backends {
namespace Fake {

// The control socket's transport (fakecontrolchannel.h), in the module loaded on demand: a
// local socket only the user can connect to, whose connections are local sockets.
class FakeControlSocketServer final : public FakeControlTransport
{
public:
    FakeControlSocketServer();
    ~FakeControlSocketServer() override;

    Listening listen(const QString &path, int maxPending, QObject *context,
                     std::function<void()> onNewConnection, QString *reason) override;
    bool isListening() const override;
    QIODevice *nextPendingConnection() override;

    qint64 peerUid(const QIODevice *connection) const override;
    void setReadBufferSize(QIODevice *connection, qint64 size) override;
    void whenDisconnected(QIODevice *connection, QObject *context,
                          std::function<void()> slot) override;
    void flush(QIODevice *connection) override;
    void disconnectFromServer(QIODevice *connection) override;
    bool isConnected(const QIODevice *connection) const override;
    void abort(QIODevice *connection) override;

private:
    FakeControlSocketServer(const FakeControlSocketServer &) = delete;
    FakeControlSocketServer &operator=(const FakeControlSocketServer &) = delete;

    // Owns the connections; deleted with this.
    QLocalServer *m_server;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
