// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECONTROLSERVER_H
#define CORVANE_BACKENDS_FAKE_FAKECONTROLSERVER_H

#include "fakecontrolchannel.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <corvane/predicate/predicate.h>

#include <memory>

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
// This is the library's half (fakecontrolchannel.h): the calls, the machine's notifications
// and each client's filter. The socket, with its limits on clients, lines and queues, is the
// module's half, loaded the first time a machine is served.
class FakeControlServer final : public QObject, public FakeControlHandler
{
    Q_OBJECT
public:
    static constexpr qsizetype maxLineLength = FakeControlLimits::maxLineLength;
    static constexpr qint64 maxQueuedOutput = FakeControlLimits::maxQueuedOutput;
    static constexpr int maxClients = FakeControlLimits::maxClients;

    // Serves machine on the path named by CORVANE_FAKEHW_CONTROL when it is set and machine
    // belongs to the application's main thread; warns and does nothing when the path is not
    // safe to serve on or the socket's module cannot be loaded.
    static void serveIfAsked(FakeManager *machine);

    ~FakeControlServer() override;

    // Why the path cannot be served on; empty when it can.
    static QString pathProblem(const QString &path);
    // Where the socket's module is looked for, in order: beside the shared library, below the
    // prefix of a program that carries the library's objects, and for the programs of this
    // build tree, where the build made it.
    static QStringList modulePaths();

    void clientConnected(FakeControlClient client) override;
    void clientGone(FakeControlClient client) override;
    QJsonObject call(FakeControlClient client, const QString &name,
                     const QJsonObject &args) override;
    bool wants(FakeControlClient client, const QJsonObject &event) override;

private Q_SLOTS:
    void onDeviceAdded(const QString &udi);
    void onDeviceRemoved(const QString &udi);

private:
    // A client's watch: the devices it hears of, none when it set no query.
    struct Filter
    {
        Corvane::Predicate query;
        QSet<QString> matching;
    };

    explicit FakeControlServer(FakeManager *machine);

    void broadcast(const QJsonObject &event);
    void listenToMachine();
    void listenToDevice(const QString &udi);
    QString snapshot() const;

    FakeManager *m_machine;
    std::unique_ptr<FakeControlSocket> m_socket;
    QHash<FakeControlClient, Filter> m_filters;
    bool m_listening = false;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
