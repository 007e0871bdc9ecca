// SPDX-License-Identifier: MIT
#include "fakecontrolsocketserver.h"

#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

// The server hands out only local sockets.
const QLocalSocket *socketOf(const QIODevice *connection)
{
    // The cast is unchecked, so passing a device that did not come from nextPendingConnection() is
    // undefined behaviour.
    return static_cast<const QLocalSocket *>(connection);
}

QLocalSocket *socketOf(QIODevice *connection)
{
    return static_cast<QLocalSocket *>(connection);
}

} // namespace

FakeControlSocketServer::FakeControlSocketServer()
    : m_server(new QLocalServer)
{
}

FakeControlSocketServer::~FakeControlSocketServer()
{
    // Pending and handed-out sockets are children of the server, so their pointers dangle after
    // this.
    delete m_server;
}

FakeControlTransport::Listening FakeControlSocketServer::listen(
        const QString &path, int maxPending, QObject *context,
        std::function<void()> onNewConnection, QString *reason)
{
    // A socket left by an application that is gone would make listening fail; one that still
    // answers belongs to a running application and is left to it. Connecting to a local socket
    // is answered at once, by the kernel.
    QLocalSocket probe;
    probe.connectToServer(path);
    // Returning here, before removeServer(), keeps the socket file of a running application in
    // place; reason stays untouched.
    if (probe.waitForConnected(0) || probe.state() == QLocalSocket::ConnectedState)
        return Listening::Taken;
    QLocalServer::removeServer(path);
    // The access option takes effect when the socket is created, so it has to be set before
    // listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(maxPending);
    // Tying the connection to context ends the callbacks once that object is destroyed.
    QObject::connect(m_server, &QLocalServer::newConnection, context, std::move(onNewConnection));
    if (!m_server->listen(path)) {
        *reason = m_server->errorString();
        return Listening::Failed;
    }
    return Listening::Yes;
}

bool FakeControlSocketServer::isListening() const
{
    return m_server->isListening();
}

QIODevice *FakeControlSocketServer::nextPendingConnection()
{
    // Null when no connection is waiting.
    return m_server->nextPendingConnection();
}

qint64 FakeControlSocketServer::peerUid(const QIODevice *connection) const
{
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (getsockopt(int(socketOf(connection)->socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                   &credentials, &size) != 0)
        return -1;
    // The uid is unsigned and 32 bits wide; widened to qint64, even 4294967295 stays distinct from
    // the -1 that reports failure.
    return credentials.uid;
}

void FakeControlSocketServer::setReadBufferSize(QIODevice *connection, qint64 size)
{
    // Once size bytes are buffered, further input waits in the kernel until some is read; 0 lifts
    // the limit.
    socketOf(connection)->setReadBufferSize(size);
}

void FakeControlSocketServer::whenDisconnected(QIODevice *connection, QObject *context,
                                               std::function<void()> slot)
{
    // The slot can run inside abort() or disconnectFromServer(), before that call returns.
    QObject::connect(socketOf(connection), &QLocalSocket::disconnected, context, std::move(slot));
}

void FakeControlSocketServer::flush(QIODevice *connection)
{
    // Writes what the kernel accepts now, without blocking; the rest stays queued.
    socketOf(connection)->flush();
}

void FakeControlSocketServer::disconnectFromServer(QIODevice *connection)
{
    // Queued output is still written before the socket closes, unlike with abort().
    socketOf(connection)->disconnectFromServer();
}

bool FakeControlSocketServer::isConnected(const QIODevice *connection) const
{
    // A socket that is still closing counts as connected, as it may have output left to write.
    return socketOf(connection)->state() != QLocalSocket::UnconnectedState;
}

void FakeControlSocketServer::abort(QIODevice *connection)
{
    socketOf(connection)->abort();
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane

// C linkage keeps the symbol name unmangled, so it can be looked up by name; the caller owns the
// returned object.
extern "C" Q_DECL_EXPORT Corvane::Backends::Fake::FakeControlTransport *
corvane_fake_control_transport_v2()
{
    return new Corvane::Backends::Fake::FakeControlSocketServer();
}
