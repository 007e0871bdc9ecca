// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECONTROLCHANNEL_H
#define CORVANE_BACKENDS_FAKE_FAKECONTROLCHANNEL_H

#include <QtCore/QString>

#include <functional>

class QIODevice;
class QObject;

namespace Corvane {
namespace Backends {
namespace Fake {

// Where the control socket's server (FakeControlServer, in the library) meets the local
// socket it serves on. The socket is a module of its own (libcorvane6-fakecontrol.so), loaded
// only when a machine is served, so that an application that serves none never loads Qt's
// network module. The server reads and writes each client's connection as a QIODevice and
// asks the transport below for the rest; the module links Qt and nothing of the library.
class FakeControlTransport
{
public:
    enum class Listening {
        Yes,
        // Another process answers on the path; it is left to it.
        Taken,
        // Listening failed; the reason is given.
        Failed,
    };

    virtual ~FakeControlTransport() = default;

    // Listens on path, a stale socket there replaced, with at most maxPending connections
    // waiting to be taken; onNewConnection runs, in context, whenever some wait.
    virtual Listening listen(const QString &path, int maxPending, QObject *context,
                             std::function<void()> onNewConnection, QString *reason) = 0;
    virtual bool isListening() const = 0;
    // The next connection waiting, null when none. It belongs to the transport and goes with
    // it; it may be deleted (deleteLater) before.
    virtual QIODevice *nextPendingConnection() = 0;

    // The user id of the process at the other end of connection; -1 when unknown.
    virtual qint64 peerUid(const QIODevice *connection) const = 0;
    // Reads no more than size bytes ahead of what is taken from connection.
    virtual void setReadBufferSize(QIODevice *connection, qint64 size) = 0;
    // Runs slot, in context, when the other end of connection closes it.
    virtual void whenDisconnected(QIODevice *connection, QObject *context,
                                  std::function<void()> slot) = 0;
    // Writes what is queued for connection as far as it can without waiting.
    virtual void flush(QIODevice *connection) = 0;
    // Closes connection once what is queued has been written.
    virtual void disconnectFromServer(QIODevice *connection) = 0;
    virtual bool isConnected(const QIODevice *connection) const = 0;
    // Closes connection at once, dropping what is queued.
    virtual void abort(QIODevice *connection) = 0;

protected:
    FakeControlTransport() = default;
    FakeControlTransport(const FakeControlTransport &) = default;
    FakeControlTransport &operator=(const FakeControlTransport &) = default;
};

// The module's entry point, found by the name below: a new transport, not yet listening.
using FakeControlTransportFactory = FakeControlTransport *(*)();
// Named with the version of the class above: a module of another version is not used.
inline constexpr char fakeControlTransportFactoryName[] = "corvane_fake_control_transport_v2";

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
