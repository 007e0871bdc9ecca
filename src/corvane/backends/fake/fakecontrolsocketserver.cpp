// SPDX-License-Identifier: MIT
#include "fakecontrolsocketserver.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonDocument>
#include <QtCore/QList>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

const char controlVariable[] = "CORVANE_FAKEHW_CONTROL";

// The user id of the process at the other end of a connected local socket; -1 when unknown.
qint64 peerUid(const QLocalSocket *socket)
{
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &size) != 0)
        return -1;
    return credentials.uid;
}

} // namespace

FakeControlSocketServer::FakeControlSocketServer(FakeControlHandler *handler, const QString &path)
    : m_handler(handler)
    , m_server(new QLocalServer(this))
{
    // A socket left by an application that is gone would make listening fail; one that still
    // answers belongs to a running application and is left to it. Connecting to a local socket
    // is answered at once, by the kernel.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(0) || probe.state() == QLocalSocket::ConnectedState) {
        qWarning().noquote() << QStringLiteral("Corvane: not serving the fake machine on %1: "
                                               "another process serves it; name another path "
                                               "in %2")
                                        .arg(path, QLatin1String(controlVariable));
        return;
    }
    QLocalServer::removeServer(path);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(FakeControlLimits::maxClients);
    connect(m_server, &QLocalServer::newConnection, this,
            &FakeControlSocketServer::onNewConnection);
    if (!m_server->listen(path))
        qWarning().noquote() << QStringLiteral("Corvane: cannot serve the fake machine on %1: %2")
                                        .arg(path, m_server->errorString());
}

// The clients' sockets go with the server, their parent; the handler goes with this.
FakeControlSocketServer::~FakeControlSocketServer() = default;

bool FakeControlSocketServer::isListening() const
{
    return m_server->isListening();
}

void FakeControlSocketServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_pending.size() >= FakeControlLimits::maxClients
            || peerUid(socket) != qint64(geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_pending.insert(socket, QByteArray());
        // Qt reads no more than this ahead of the lines taken from it.
        socket->setReadBufferSize(FakeControlLimits::maxLineLength);
        connect(socket, &QLocalSocket::readyRead, this, &FakeControlSocketServer::onReadyRead);
        connect(socket, &QLocalSocket::disconnected, this,
                &FakeControlSocketServer::onDisconnected);
        m_handler->clientConnected(clientOf(socket));
        send(socket, {{QStringLiteral("hello"), QStringLiteral("corvane-fake-machine")},
                      {QStringLiteral("version"), 1}});
    }
}

void FakeControlSocketServer::onDisconnected()
{
    auto *socket = qobject_cast<QLocalSocket *>(sender());
    if (socket && m_pending.remove(socket)) {
        m_handler->clientGone(clientOf(socket));
        socket->deleteLater();
    }
}

void FakeControlSocketServer::drop(QLocalSocket *socket)
{
    if (!m_pending.remove(socket))
        return;
    m_handler->clientGone(clientOf(socket));
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void FakeControlSocketServer::onReadyRead()
{
    auto *socket = qobject_cast<QLocalSocket *>(sender());
    if (!socket || !m_pending.contains(socket))
        return;
    // The buffer is held here while the lines run: a call may drop clients, and the table of
    // clients may then move its entries.
    QByteArray pending = std::exchange(m_pending[socket], QByteArray());
    pending.append(socket->readAll());
    qsizetype newline;
    while ((newline = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(newline);
        pending.remove(0, newline + 1);
        if (line.size() > FakeControlLimits::maxLineLength)
            break;
        handleLine(socket, line);
        if (!m_pending.contains(socket))
            return;
    }
    if (pending.size() > FakeControlLimits::maxLineLength || newline >= 0) {
        send(socket, {{QStringLiteral("error"),
                       QStringLiteral("line longer than %1 bytes; connection closed")
                               .arg(FakeControlLimits::maxLineLength)}});
        socket->flush();
        drop(socket);
        return;
    }
    m_pending[socket] = pending;
}

void FakeControlSocketServer::handleLine(QLocalSocket *socket, const QByteArray &line)
{
    if (line.trimmed().isEmpty())
        return;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (!document.isObject()) {
        send(socket, {{QStringLiteral("ok"), false},
                      {QStringLiteral("error"),
                       QStringLiteral("not a JSON object: %1; send {\"id\": N, \"call\": NAME, "
                                      "\"args\": {...}}, or use corvane-hw attach")
                               .arg(parseError.error == QJsonParseError::NoError
                                            ? QStringLiteral("another JSON value")
                                            : parseError.errorString())}});
        return;
    }
    const QJsonObject request = document.object();
    QJsonObject reply = m_handler->call(clientOf(socket),
                                        request.value(QStringLiteral("call")).toString(),
                                        request.value(QStringLiteral("args")).toObject());
    if (!m_pending.contains(socket))
        return;
    reply.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
    send(socket, reply);
}

void FakeControlSocketServer::send(QLocalSocket *socket, const QJsonObject &object)
{
    // Never wait for a client: what it has not read stays queued, up to a bound.
    if (socket->bytesToWrite() > FakeControlLimits::maxQueuedOutput) {
        drop(socket);
        return;
    }
    socket->write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void FakeControlSocketServer::broadcast(const QJsonObject &event)
{
    const QList<QLocalSocket *> sockets = m_pending.keys();
    for (QLocalSocket *socket : sockets) {
        if (m_pending.contains(socket) && m_handler->wants(clientOf(socket), event))
            send(socket, event);
    }
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane

extern "C" Q_DECL_EXPORT Corvane::Backends::Fake::FakeControlSocket *
corvane_fake_control_socket_v1(Corvane::Backends::Fake::FakeControlHandler *handler,
                               const QString &path)
{
    return new Corvane::Backends::Fake::FakeControlSocketServer(handler, path);
}
