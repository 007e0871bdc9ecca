// SPDX-License-Identifier: MIT
#include "fakecontrolserver.h"

#include "fakecontrols.h"
#include "fakedevice.h"
#include "fakemanager.h"

#include <corvane/device.h>
#include <corvane/devicenotifier.h>
#include <corvane/genericinterface.h>
#include <corvane/interfaces/battery.h>
#include <corvane/interfaces/battery_p.h>
#include <corvane/interfaces/opticaldrive.h>
#include <corvane/interfaces/storageaccess.h>
#include <corvane/logging_p.h>
#include <corvane/predicate/predicate.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMetaEnum>
#include <QtCore/QThread>
#include <QtCore/QXmlStreamWriter>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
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

QString errorText(ErrorType error)
{
    return FakeDevice::errorName(error);
}

QJsonObject notice(const char *name, const QString &udi)
{
    return {{QStringLiteral("event"), QLatin1String(name)}, {QStringLiteral("udi"), udi}};
}

QJsonObject outcome(const char *name, const QString &udi, ErrorType error,
                    const QVariant &errorData)
{
    QJsonObject object = notice(name, udi);
    object.insert(QStringLiteral("error"), errorText(error));
    // As the tool prints outcomes: the data as text, left out when there is none.
    const QString data = errorData.toString();
    if (!data.isEmpty())
        object.insert(QStringLiteral("errorData"), data);
    return object;
}

template<typename Value>
QJsonObject valueEvent(const char *name, const QString &udi, Value value)
{
    QJsonObject object = notice(name, udi);
    object.insert(QStringLiteral("value"), value);
    return object;
}

} // namespace

void FakeControlServer::serveIfAsked(FakeManager *machine)
{
    const QString path = qEnvironmentVariable(controlVariable);
    if (path.isEmpty())
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    const QString problem = pathProblem(path);
    if (!problem.isEmpty()) {
        qCWarning(lcFake).noquote() << QStringLiteral("Corvane: not serving the fake machine on %1 "
                                               "(named by %2): %3")
                                        .arg(path, QLatin1String(controlVariable), problem);
        return;
    }
    auto *server = new FakeControlServer(machine, path);
    if (!server->isListening())
        delete server;
}

QString FakeControlServer::pathProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isAbsolute())
        return QStringLiteral("the path is not absolute; name a socket in a directory of yours, "
                              "such as $XDG_RUNTIME_DIR/corvane-control");
    const QByteArray directory = QFile::encodeName(info.absolutePath());
    struct stat status {};
    if (stat(directory.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return QStringLiteral("the directory %1 does not exist; create it with mode 0700")
                .arg(info.absolutePath());
    if (status.st_uid != geteuid())
        return QStringLiteral("the directory %1 belongs to another user; use a directory of "
                              "your own, such as $XDG_RUNTIME_DIR")
                .arg(info.absolutePath());
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("others may write to the directory %1; use a directory only you "
                              "can write to (chmod 0700)")
                .arg(info.absolutePath());
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    if (lstat(file.constData(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode))
            return QStringLiteral("%1 exists and is not a socket; it is left alone. Name a path "
                                  "that does not exist")
                    .arg(path);
        if (status.st_uid != geteuid())
            return QStringLiteral("the socket %1 belongs to another user").arg(path);
    }
    return QString();
}

FakeControlServer::FakeControlServer(FakeManager *machine, const QString &path)
    : QObject(machine)
    , m_machine(machine)
    , m_server(new QLocalServer(this))
{
    // A socket left by an application that is gone would make listening fail; one that still
    // answers belongs to a running application and is left to it. Connecting to a local socket
    // is answered at once, by the kernel.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(0) || probe.state() == QLocalSocket::ConnectedState) {
        qCWarning(lcFake).noquote() << QStringLiteral("Corvane: not serving the fake machine on %1: "
                                               "another process serves it; name another path "
                                               "in %2")
                                        .arg(path, QLatin1String(controlVariable));
        return;
    }
    QLocalServer::removeServer(path);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(maxClients);
    connect(m_server, &QLocalServer::newConnection, this, &FakeControlServer::onNewConnection);
    if (!m_server->listen(path))
        qCWarning(lcFake).noquote() << QStringLiteral("Corvane: cannot serve the fake machine on %1: %2")
                                        .arg(path, m_server->errorString());
}

FakeControlServer::~FakeControlServer() = default;

bool FakeControlServer::isListening() const
{
    return m_server->isListening();
}

void FakeControlServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_clients.size() >= maxClients || peerUid(socket) != qint64(geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_clients.insert(socket, Client());
        // Qt reads no more than this ahead of the lines taken from it.
        socket->setReadBufferSize(maxLineLength);
        connect(socket, &QLocalSocket::readyRead, this, &FakeControlServer::onReadyRead);
        connect(socket, &QLocalSocket::disconnected, this, &FakeControlServer::onDisconnected);
        listenToMachine();
        send(socket, {{QStringLiteral("hello"), QStringLiteral("corvane-fake-machine")},
                      {QStringLiteral("version"), 1}});
    }
}

void FakeControlServer::onDisconnected()
{
    auto *socket = qobject_cast<QLocalSocket *>(sender());
    if (socket && m_clients.remove(socket))
        socket->deleteLater();
}

void FakeControlServer::drop(QLocalSocket *socket)
{
    if (!m_clients.remove(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void FakeControlServer::onReadyRead()
{
    auto *socket = qobject_cast<QLocalSocket *>(sender());
    if (!socket || !m_clients.contains(socket))
        return;
    // The buffer is held here while the lines run: a call may drop clients, and the table of
    // clients may then move its entries.
    QByteArray pending = std::exchange(m_clients[socket].pending, QByteArray());
    pending.append(socket->readAll());
    qsizetype newline;
    while ((newline = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(newline);
        pending.remove(0, newline + 1);
        if (line.size() > maxLineLength)
            break;
        handleLine(socket, line);
        if (!m_clients.contains(socket))
            return;
    }
    if (pending.size() > maxLineLength || newline >= 0) {
        send(socket, {{QStringLiteral("error"),
                       QStringLiteral("line longer than %1 bytes; connection closed")
                               .arg(maxLineLength)}});
        socket->flush();
        drop(socket);
        return;
    }
    m_clients[socket].pending = pending;
}

void FakeControlServer::handleLine(QLocalSocket *socket, const QByteArray &line)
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
    QJsonObject reply = call(socket, request.value(QStringLiteral("call")).toString(),
                             request.value(QStringLiteral("args")).toObject());
    if (!m_clients.contains(socket))
        return;
    reply.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
    send(socket, reply);
}

void FakeControlServer::send(QLocalSocket *socket, const QJsonObject &object)
{
    // Never wait for a client: what it has not read stays queued, up to a bound.
    if (socket->bytesToWrite() > maxQueuedOutput) {
        drop(socket);
        return;
    }
    socket->write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void FakeControlServer::broadcast(const QJsonObject &object)
{
    const QString udi = object.value(QStringLiteral("udi")).toString();
    const QString name = object.value(QStringLiteral("event")).toString();
    const QList<QLocalSocket *> sockets = m_clients.keys();
    for (QLocalSocket *socket : sockets) {
        auto client = m_clients.find(socket);
        if (client == m_clients.end())
            continue;
        if (client->filtered) {
            // A removed device matched when it was last seen.
            bool matches = client->matching.contains(udi);
            if (name != QLatin1String("deviceRemoved")) {
                matches = client->query.matches(Device(udi));
                if (matches)
                    client->matching.insert(udi);
            } else {
                client->matching.remove(udi);
            }
            if (!matches)
                continue;
        }
        send(socket, object);
    }
}

void FakeControlServer::listenToMachine()
{
    if (m_listening)
        return;
    m_listening = true;
    DeviceNotifier *notifier = DeviceNotifier::instance();
    connect(notifier, &DeviceNotifier::deviceAdded, this, &FakeControlServer::onDeviceAdded);
    connect(notifier, &DeviceNotifier::deviceRemoved, this, &FakeControlServer::onDeviceRemoved);
    const QStringList udis = m_machine->allUdis();
    for (const QString &udi : udis)
        listenToDevice(udi);
}

void FakeControlServer::onDeviceAdded(const QString &udi)
{
    broadcast(notice("deviceAdded", udi));
    listenToDevice(udi);
}

void FakeControlServer::onDeviceRemoved(const QString &udi)
{
    broadcast(notice("deviceRemoved", udi));
}

// The facades of the device, which every handle of the application shares: what they relay is
// what the application hears.
void FakeControlServer::listenToDevice(const QString &udi)
{
    Device device(udi);
    if (auto *generic = device.as<GenericInterface>()) {
        connect(generic, &GenericInterface::propertyChanged, this,
                [this, udi](const QMap<QString, int> &changes) {
                    const QMetaEnum kinds = QMetaEnum::fromType<GenericInterface::PropertyChange>();
                    QJsonObject json;
                    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
                        const char *kind = kinds.valueToKey(it.value());
                        json.insert(it.key(), kind ? QString::fromLatin1(kind)
                                                   : QString::number(it.value()));
                    }
                    QJsonObject object = notice("propertyChanged", udi);
                    object.insert(QStringLiteral("changes"), json);
                    broadcast(object);
                });
        connect(generic, &GenericInterface::conditionRaised, this,
                [this, udi](const QString &condition, const QString &reason) {
                    QJsonObject object = notice("conditionRaised", udi);
                    object.insert(QStringLiteral("condition"), condition);
                    object.insert(QStringLiteral("reason"), reason);
                    broadcast(object);
                });
    }
    if (auto *access = device.as<StorageAccess>()) {
        connect(access, &StorageAccess::accessibilityChanged, this,
                [this, udi](bool accessible) {
                    QJsonObject object = notice("accessibilityChanged", udi);
                    object.insert(QStringLiteral("accessible"), accessible);
                    broadcast(object);
                });
        connect(access, &StorageAccess::setupRequested, this,
                [this, udi] { broadcast(notice("setupRequested", udi)); });
        connect(access, &StorageAccess::teardownRequested, this,
                [this, udi] { broadcast(notice("teardownRequested", udi)); });
        connect(access, &StorageAccess::setupDone, this,
                [this, udi](ErrorType error, const QVariant &data) {
                    broadcast(outcome("setupDone", udi, error, data));
                });
        connect(access, &StorageAccess::teardownDone, this,
                [this, udi](ErrorType error, const QVariant &data) {
                    broadcast(outcome("teardownDone", udi, error, data));
                });
    }
    if (auto *drive = device.as<OpticalDrive>()) {
        connect(drive, &OpticalDrive::ejectPressed, this,
                [this, udi] { broadcast(notice("ejectPressed", udi)); });
        connect(drive, &OpticalDrive::ejectRequested, this,
                [this, udi] { broadcast(notice("ejectRequested", udi)); });
        connect(drive, &OpticalDrive::ejectDone, this,
                [this, udi](ErrorType error, const QVariant &data) {
                    broadcast(outcome("ejectDone", udi, error, data));
                });
    }
    if (auto *battery = device.as<Battery>()) {
        connect(battery, &Battery::chargePercentChanged, this, [this, udi](int value) {
            QJsonObject object = notice("chargePercentChanged", udi);
            object.insert(QStringLiteral("chargePercent"), value);
            broadcast(object);
        });
        connect(battery, qOverload<int, const QString &>(&Battery::chargeStateChanged), this,
                [this, udi](int state) {
                    const char *key =
                            QMetaEnum::fromType<Battery::ChargeState>().valueToKey(state);
                    QJsonObject object = notice("chargeStateChanged", udi);
                    object.insert(QStringLiteral("chargeState"),
                                  key ? QString::fromLatin1(key) : QString::number(state));
                    broadcast(object);
                });
        forEachBatteryValueSignal([this, udi, battery](auto signal, const char *name) {
            connect(battery, signal, this, [this, udi, name](auto value) {
                broadcast(valueEvent(name, udi, QJsonValue(value)));
            });
        });
    }
}

// The plugged devices as a machine file, sorted by udi and key.
QString FakeControlServer::snapshot() const
{
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("machine"));
    QStringList udis = m_machine->allUdis();
    udis.sort();
    for (const QString &udi : std::as_const(udis)) {
        const FakeDevice *device = m_machine->lookupDevice(udi);
        writer.writeStartElement(QStringLiteral("device"));
        writer.writeAttribute(QStringLiteral("udi"), udi);
        const QMap<QString, QVariant> properties = device->allProperties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            writer.writeStartElement(QStringLiteral("property"));
            writer.writeAttribute(QStringLiteral("key"), it.key());
            writer.writeCharacters(it.value().toString());
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndDocument();
    return text;
}

QJsonObject FakeControlServer::call(QLocalSocket *socket, const QString &name,
                                    const QJsonObject &args)
{
    const QString udi = args.value(QStringLiteral("udi")).toString();
    const auto done = [](bool ok) { return QJsonObject{{QStringLiteral("ok"), ok}}; };
    const auto text = [&args](const char *key) {
        return args.value(QLatin1String(key)).toString();
    };
    if (name == QLatin1String("snapshot"))
        return {{QStringLiteral("ok"), true},
                {QStringLiteral("machine"), snapshot()},
                {QStringLiteral("machineFile"), m_machine->machineFile()}};
    if (name == QLatin1String("describe")) {
        QJsonObject reply = done(true);
        const FakeDevice *device = m_machine->lookupDevice(udi);
        reply.insert(QStringLiteral("plugged"), device != nullptr);
        QJsonArray interfaces;
        if (device) {
            const QMetaEnum types = QMetaEnum::fromType<DeviceInterface::Type>();
            for (int i = 0; i < types.keyCount(); ++i) {
                if (device->hasInterface(DeviceInterface::Type(types.value(i))))
                    interfaces.append(QString::fromLatin1(types.key(i)));
            }
        }
        reply.insert(QStringLiteral("interfaces"), interfaces);
        return reply;
    }
    if (name == QLatin1String("watch")) {
        Client &client = m_clients[socket];
        const QString query = text("query");
        client.filtered = !query.isEmpty();
        client.query = Predicate::fromString(query);
        client.matching.clear();
        if (client.filtered) {
            if (!client.query.isValid()) {
                client.filtered = false;
                return {{QStringLiteral("ok"), false},
                        {QStringLiteral("error"),
                         QStringLiteral("'%1' is not a valid predicate").arg(query.left(200))}};
            }
            const QList<Device> devices = Device::listFromQuery(client.query);
            for (const Device &device : devices)
                client.matching.insert(device.udi());
        }
        return done(true);
    }
    if (QJsonObject reply = FakeControls::call(name, args); !reply.isEmpty())
        return reply;
    return {{QStringLiteral("ok"), false},
            {QStringLiteral("error"),
             QStringLiteral("no call '%1'; this socket serves corvane-hw attach and monitor")
                     .arg(name.left(100))}};
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
