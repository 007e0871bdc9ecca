// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECONTROLCHANNEL_H
#define CORVANE_BACKENDS_FAKE_FAKECONTROLCHANNEL_H

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace Corvane {
namespace Backends {
namespace Fake {

// Where the two halves of the control socket meet. The library's half (FakeControlServer)
// answers the calls and decides which client hears which notification; the socket's half
// (FakeControlSocketServer) accepts the clients and carries their lines. The socket's half is
// a module of its own (libcorvane6-fakecontrol.so), loaded only when CORVANE_FAKEHW_CONTROL
// names a socket, so that an application that serves none never loads Qt's network module.
// The halves reach each other through the abstract classes below alone: the module links Qt
// and nothing of the library.

namespace FakeControlLimits {
// The longest line a client may send, the most output queued for one client, the most
// clients at once.
constexpr qsizetype maxLineLength = 64 * 1024;
constexpr qint64 maxQueuedOutput = 4 * 1024 * 1024;
constexpr int maxClients = 16;
} // namespace FakeControlLimits

// One connected client, as both halves name it while it is connected.
using FakeControlClient = quintptr;

// The library's half, as the socket's half calls it.
class FakeControlHandler
{
public:
    virtual ~FakeControlHandler() = default;

    // A client was accepted; it is greeted after this returns.
    virtual void clientConnected(FakeControlClient client) = 0;
    // A client left or was dropped; its name may be given to a later client.
    virtual void clientGone(FakeControlClient client) = 0;
    // The reply to one call of client, without its id. The call may change the machine, whose
    // notifications reach the socket's half through broadcast() before this returns.
    virtual QJsonObject call(FakeControlClient client, const QString &name,
                             const QJsonObject &args) = 0;
    // Whether client hears event, a notification given to broadcast().
    virtual bool wants(FakeControlClient client, const QJsonObject &event) = 0;

protected:
    FakeControlHandler() = default;
    FakeControlHandler(const FakeControlHandler &) = default;
    FakeControlHandler &operator=(const FakeControlHandler &) = default;
};

// The socket's half, as the library's half calls it.
class FakeControlSocket
{
public:
    virtual ~FakeControlSocket() = default;

    virtual bool isListening() const = 0;
    // Sends event to each client that the handler says wants it.
    virtual void broadcast(const QJsonObject &event) = 0;

protected:
    FakeControlSocket() = default;
    FakeControlSocket(const FakeControlSocket &) = default;
    FakeControlSocket &operator=(const FakeControlSocket &) = default;
};

// The module's entry point, found by the name below: a socket listening on path for handler,
// or one that does not listen, having warned why. The handler outlives the socket.
using FakeControlSocketFactory = FakeControlSocket *(*)(FakeControlHandler *handler,
                                                        const QString &path);
// Named with the version of the classes above: a module of another version is not used.
inline constexpr char fakeControlSocketFactoryName[] = "corvane_fake_control_socket_v1";

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
