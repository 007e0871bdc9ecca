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
#include <corvane/predicate/predicate.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QLibrary>
#include <QtCore/QMetaEnum>
#include <QtCore/QThread>
#include <QtCore/QXmlStreamWriter>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

const char controlVariable[] = "CORVANE_FAKEHW_CONTROL";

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

QStringList FakeControlServer::modulePaths()
{
    const QString name = QLatin1String(CORVANE_FAKECONTROL_MODULE);
    QStringList paths;
    QString holder;
    Dl_info info;
    if (dladdr(reinterpret_cast<const void *>(&FakeControlServer::modulePaths), &info) != 0
        && info.dli_fname)
        holder = QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
    // The folder of the path the library was loaded by, as for its data folder: versioned
    // names are links within one folder.
    if (QFileInfo(holder).fileName().startsWith(QLatin1String(CORVANE_LIBRARY_FILE_NAME))) {
        paths.append(QDir::cleanPath(QFileInfo(holder).absolutePath() + QLatin1Char('/')
                                     + QLatin1String(CORVANE_FAKECONTROL_FROM_LIBDIR)
                                     + QLatin1Char('/') + name));
    } else {
        holder = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
        if (!holder.isEmpty())
            paths.append(QDir::cleanPath(QFileInfo(holder).absolutePath() + QLatin1Char('/')
                                         + QLatin1String(CORVANE_FAKECONTROL_FROM_BINDIR)
                                         + QLatin1Char('/') + name));
    }
    const QString buildDir = QLatin1String(CORVANE_BUILD_DIR) + QLatin1Char('/');
    if (holder.startsWith(buildDir))
        paths.append(QLatin1String(CORVANE_FAKECONTROL_BUILD_PATH));
    paths.removeDuplicates();
    return paths;
}

namespace {

// The module's factory, loaded once per process and never unloaded: the sockets' code lives
// there. Null when no module of this version is found; *tried then says where it was looked
// for.
FakeControlSocketFactory socketFactory(QString *tried)
{
    static const std::pair<FakeControlSocketFactory, QString> found = [] {
        QStringList reasons;
        for (const QString &path : FakeControlServer::modulePaths()) {
            if (!QFileInfo::exists(path)) {
                reasons.append(QStringLiteral("no %1").arg(path));
                continue;
            }
            QLibrary module(path);
            if (!module.load()) {
                reasons.append(module.errorString());
                continue;
            }
            if (auto factory = reinterpret_cast<FakeControlSocketFactory>(
                        module.resolve(fakeControlSocketFactoryName)))
                return std::make_pair(factory, QString());
            reasons.append(QStringLiteral("%1 is of another version").arg(path));
        }
        return std::make_pair(FakeControlSocketFactory(nullptr), reasons.join(QStringLiteral("; ")));
    }();
    *tried = found.second;
    return found.first;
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
        qWarning().noquote() << QStringLiteral("Corvane: not serving the fake machine on %1 "
                                               "(named by %2): %3")
                                        .arg(path, QLatin1String(controlVariable), problem);
        return;
    }
    QString tried;
    const FakeControlSocketFactory factory = socketFactory(&tried);
    if (!factory) {
        qWarning().noquote() << QStringLiteral("Corvane: not serving the fake machine on %1: "
                                               "cannot load the control socket's module %2 "
                                               "(%3); install it with the library, or build "
                                               "the target corvane_fakecontrol")
                                        .arg(path, QLatin1String(CORVANE_FAKECONTROL_MODULE),
                                             tried);
        return;
    }
    auto *server = new FakeControlServer(machine);
    server->m_socket.reset(factory(server, path));
    if (!server->m_socket || !server->m_socket->isListening())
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

FakeControlServer::FakeControlServer(FakeManager *machine)
    : QObject(machine)
    , m_machine(machine)
{
}

FakeControlServer::~FakeControlServer()
{
    // The socket calls this object until it is gone.
    m_socket.reset();
}

void FakeControlServer::clientConnected(FakeControlClient client)
{
    m_filters.remove(client);
    listenToMachine();
}

void FakeControlServer::clientGone(FakeControlClient client)
{
    m_filters.remove(client);
}

void FakeControlServer::broadcast(const QJsonObject &object)
{
    if (m_socket)
        m_socket->broadcast(object);
}

bool FakeControlServer::wants(FakeControlClient client, const QJsonObject &object)
{
    const auto filter = m_filters.find(client);
    if (filter == m_filters.end())
        return true;
    const QString udi = object.value(QStringLiteral("udi")).toString();
    // A removed device matched when it was last seen.
    if (object.value(QStringLiteral("event")).toString() == QLatin1String("deviceRemoved"))
        return filter->matching.remove(udi);
    const bool matches = filter->query.matches(Device(udi));
    if (matches)
        filter->matching.insert(udi);
    return matches;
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

QJsonObject FakeControlServer::call(FakeControlClient client, const QString &name,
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
        const QString query = text("query");
        m_filters.remove(client);
        if (query.isEmpty())
            return done(true);
        Filter filter;
        filter.query = Predicate::fromString(query);
        if (!filter.query.isValid()) {
            return {{QStringLiteral("ok"), false},
                    {QStringLiteral("error"),
                     QStringLiteral("'%1' is not a valid predicate").arg(query.left(200))}};
        }
        const QList<Device> devices = Device::listFromQuery(filter.query);
        for (const Device &device : devices)
            filter.matching.insert(device.udi());
        m_filters.insert(client, filter);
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
