// SPDX-License-Identifier: MIT
#include "linuxmanager.h"

#include "linuxdevice.h"
#include "linuxdiskrequests.h"
#include "linuxmounttable.h"
#include "upowerbatteries.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QSocketNotifier>

#include <libudev.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Corvane {
namespace Backends {
namespace Linux {

using Type = Corvane::DeviceInterface::Type;

namespace {

const char udiRootText[] = "/org/nembra/corvane/udev";
const char processorSubsystem[] = "cpu";

} // namespace

QString LinuxManager::monitorSourceFor(const QString &udevRunDir)
{
    // Without a udev daemon no "udev" event is ever sent; the kernel's own are then the ones.
    // A daemon that stopped leaves its folder behind, so the daemon is asked whether it is
    // there: its control socket takes a connection. A socket only root may reach is taken as
    // a daemon's.
    const QByteArray path = QFile::encodeName(udevRunDir + QLatin1String("/control"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return QStringLiteral("kernel");
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return QStringLiteral("udev");
    const int connected =
            ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const int error = errno;
    ::close(fd);
    const bool answers = connected == 0 || error == EAGAIN || error == EINPROGRESS
            || error == EACCES || error == EPERM;
    return answers ? QStringLiteral("udev") : QStringLiteral("kernel");
}

// Tries out a udev context and drops it again; the constructor makes its own. The backend also
// needs a mounted sysfs, for which /sys/devices stands.
bool LinuxManager::isAvailable()
{
    udev *context = udev_new();
    if (!context)
        return false;
    udev_unref(context);
    return QFileInfo::exists(QStringLiteral("/sys/devices"));
}

LinuxManager::LinuxManager(QObject *parent)
    : Corvane::Ifaces::DeviceManager(parent)
    , m_paths(LinuxPaths::fromEnvironment())
    , m_reader(m_paths, QLatin1String(udiRootText))
    , m_devices(QLatin1String(udiRootText))
{
    m_udev = udev_new();
    m_mounts = new LinuxMountTable(m_paths.mountInfo, m_paths.mountInfoIsKernel, this);
    connect(m_mounts, &LinuxMountTable::changed, this, &LinuxManager::mountTableChanged);
    m_reader.setMountTable(m_mounts);
    if (!m_udev)
        return;

    // The monitor listens before the scan, so no device plugged in between is missed; a
    // device seen twice is only refreshed.
    m_monitorSource = monitorSourceFor(QStringLiteral("/run/udev"));
    m_monitor = udev_monitor_new_from_netlink(m_udev, m_monitorSource.toLatin1().constData());
    if (m_monitor) {
        for (const char *subsystem : LinuxDeviceReader::subsystems())
            udev_monitor_filter_add_match_subsystem_devtype(m_monitor, subsystem, nullptr);
        if (udev_monitor_enable_receiving(m_monitor) >= 0) {
            m_monitorNotifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor),
                                                    QSocketNotifier::Read, this);
            connect(m_monitorNotifier, &QSocketNotifier::activated, this,
                    &LinuxManager::readMonitor);
        }
    }
    enumerate();
    // The power service answers later; its batteries then replace the sysfs readings. Its
    // client connects to the system bus from the event loop, after the answers that the
    // application asked for when it made the manager; the manager is not ready until then.
    QMetaObject::invokeMethod(this, &LinuxManager::startPowerService, Qt::QueuedConnection);
}

void LinuxManager::startPowerService()
{
    if (m_powerBatteries)
        return;
    m_powerBatteries = new UPowerBatteries(this);
    connect(m_powerBatteries, &UPowerBatteries::ready, this, &LinuxManager::ready);
    // Without a bus the client is ready as it is made, before anyone could hear it.
    if (m_powerBatteries->isReady())
        Q_EMIT ready();
}

LinuxDiskRequests *LinuxManager::disks()
{
    if (!m_disks)
        m_disks = new LinuxDiskRequests(QDBusConnection::systemBus(), m_mounts, m_devices, this);
    return m_disks;
}

LinuxManager::~LinuxManager()
{
    // The notifier watches the monitor's file descriptor, so it goes before the monitor that owns
    // the descriptor. The udev context is released last, after the monitor made from it.
    delete m_monitorNotifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

QString LinuxManager::udiRoot() const
{
    return QLatin1String(udiRootText);
}

QSet<Type> LinuxManager::interfaceTypes() const
{
    return LinuxDevice::servedTypes();
}

QStringList LinuxManager::allUdis()
{
    readProcessors();
    return m_devices.udis();
}

QStringList LinuxManager::udisOfType(const QString &parentUdi, Type type)
{
    if (type == Type::Unknown || type == Type::GenericInterface || type == Type::Processor)
        readProcessors();
    if (parentUdi.isEmpty() && type == Type::Unknown)
        return allUdis();
    QStringList result;
    const auto collect = [&](const StatePointer &state) {
        if (type == Type::Unknown || state->offers(type))
            result.append(state->udi());
    };
    if (parentUdi.isEmpty()) {
        for (const StatePointer &state : m_devices)
            collect(state);
    } else {
        for (const StatePointer &state : m_devices.childrenOf(parentUdi))
            collect(state);
    }
    return result;
}

bool LinuxManager::isReady() const
{
    return m_powerBatteries && m_powerBatteries->isReady();
}

QObject *LinuxManager::makeDevice(const QString &udi)
{
    StatePointer state = m_devices.find(udi);
    if (!state && !m_processorsRead) {
        readProcessors();
        state = m_devices.find(udi);
    }
    return state ? new LinuxDevice(state, this) : nullptr;
}

void LinuxManager::enumerate()
{
    addDevice(m_reader.readComputer(), false);
    // Parents are found once every device is known, whatever order the scan gave.
    QList<StatePointer> found;
    for (const LinuxDeviceRecord &record : scan(scannedSubsystems())) {
        found.append(StatePointer::create(record));
        m_devices.insert(found.constLast());
    }
    for (const StatePointer &state : std::as_const(found))
        m_devices.resolveParent(state.data());
    for (const StatePointer &state : std::as_const(found)) {
        applyMounts(state.data(), false);
        if (!state->record().access.containerUdi.isEmpty())
            updateContainer(state->record().access.containerUdi, false);
    }
    updateShares(false);
}

void LinuxManager::readProcessors(const char *skippedSyspath)
{
    if (m_processorsRead)
        return;
    m_processorsRead = true;
    if (!m_udev)
        return;
    for (const LinuxDeviceRecord &record : scan({processorSubsystem}, skippedSyspath))
        addDevice(record, false);
}

QList<const char *> LinuxManager::scannedSubsystems() const
{
    QList<const char *> subsystems = LinuxDeviceReader::subsystems();
    if (!m_processorsRead)
        subsystems.removeIf([](const char *name) { return !qstrcmp(name, processorSubsystem); });
    return subsystems;
}

QList<LinuxDeviceRecord> LinuxManager::scan(const QList<const char *> &subsystems,
                                            const char *skippedSyspath)
{
    QList<LinuxDeviceRecord> found;
    udev_enumerate *enumeration = udev_enumerate_new(m_udev);
    if (!enumeration)
        return found;
    for (const char *subsystem : subsystems)
        udev_enumerate_add_match_subsystem(enumeration, subsystem);
    udev_enumerate_scan_devices(enumeration);
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration))
    {
        if (skippedSyspath && !qstrcmp(udev_list_entry_get_name(entry), skippedSyspath))
            continue;
        // A device that vanished since the scan gives no object and is skipped.
        udev_device *device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        if (std::optional<LinuxDeviceRecord> record = m_reader.read(device)) {
            found.append(*record);
            if (std::optional<LinuxDeviceRecord> disc = LinuxDeviceReader::discIn(*record))
                found.append(*disc);
        }
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumeration);
    return found;
}

void LinuxManager::rescan()
{
    if (!m_udev)
        return;
    QMap<QString, LinuxDeviceRecord> fresh;
    for (const LinuxDeviceRecord &record : scan(scannedSubsystems()))
        fresh.insert(record.udi, record);

    // Gone first, deepest first as removeDevice does; then changed or new, parents first.
    QStringList gone;
    for (const StatePointer &state : m_devices) {
        const LinuxDeviceRecord &record = state->record();
        // A battery that only the power service knows has no sysfs path and stays.
        if (record.kind != LinuxDeviceRecord::Computer && record.kind != LinuxDeviceRecord::Share
            && !record.devpath.isEmpty() && !fresh.contains(record.udi))
            gone.append(record.udi);
    }
    for (const QString &udi : std::as_const(gone))
        removeDevice(udi);
    for (const LinuxDeviceRecord &record : std::as_const(fresh)) {
        const StatePointer existing = m_devices.find(record.udi);
        if (existing && (existing->record().types != record.types || existing->kind() != record.kind))
            removeDevice(record.udi);
        if (!m_devices.contains(record.udi))
            addDevice(record, true);
        else if (record.kind != LinuxDeviceRecord::Disc)
            refreshDevice(existing, record, false, false);
    }
}

void LinuxManager::readMonitor()
{
    // Everything queued is read now, but no more than a bounded batch per wake-up, so that a
    // storm of events does not hold the event loop; the notifier fires again for the rest.
    pollfd pending{udev_monitor_get_fd(m_monitor), POLLIN, 0};
    for (int batch = 0; batch < 256; ++batch) {
        // The zero timeout makes poll a plain test for queued data, so the loop ends as soon as
        // the queue is empty instead of waiting.
        pending.revents = 0;
        if (poll(&pending, 1, 0) <= 0 || !(pending.revents & POLLIN))
            return;
        // A null device does not tell why it is null. Clearing errno first makes sure that ENOBUFS
        // below comes from this call and not from an earlier one.
        errno = 0;
        udev_device *device = udev_monitor_receive_device(m_monitor);
        if (!device) {
            // The socket overflowed and the kernel dropped events: what they said is read
            // from sysfs instead.
            if (errno == ENOBUFS)
                rescan();
            return;
        }
        handleEvent(device);
        udev_device_unref(device);
    }
}

void LinuxManager::handleEvent(udev_device *device)
{
    const char *actionText = udev_device_get_action(device);
    const char *devpath = udev_device_get_devpath(device);
    if (!actionText || !devpath)
        return;
    const QByteArray action(actionText);
    // The processors come with the first event of one, but for the device an "add" is about:
    // that one is announced as it comes.
    if (!m_processorsRead && !qstrcmp(udev_device_get_subsystem(device), processorSubsystem))
        readProcessors(action == "add" ? udev_device_get_syspath(device) : nullptr);
    const QString udi = udiRoot() + QString::fromUtf8(devpath);
    if (action == "remove") {
        removeDevice(udi);
        return;
    }
    // A renamed device is gone under its old path and new under the new one.
    if (action == "move") {
        if (const char *old = udev_device_get_property_value(device, "DEVPATH_OLD"))
            removeDevice(udiRoot() + QString::fromUtf8(old));
    }
    const StatePointer existing = m_devices.find(udi);
    std::optional<LinuxDeviceRecord> fresh = m_reader.read(device);
    // A device that left before (or while) its event was read is gone from sysfs; its
    // "remove" is still queued. It is not announced, only dropped if it was known.
    if (fresh) {
        udev_device *current = udev_device_new_from_syspath(m_udev, udev_device_get_syspath(device));
        if (!current)
            fresh.reset();
        udev_device_unref(current);
    }
    if (!fresh) {
        if (existing)
            removeDevice(udi);
        return;
    }
    if (!existing) {
        addWithDisc(*fresh);
        return;
    }
    if (existing->record().types != fresh->types || existing->kind() != fresh->kind) {
        // The device became another kind of device (a disk got a file system): it is taken
        // out and put in again, so that no facade answers for a type it lost.
        removeDevice(udi);
        addWithDisc(*fresh);
        return;
    }
    refreshDevice(existing, *fresh,
                  !qstrcmp(udev_device_get_property_value(device, "DISK_MEDIA_CHANGE"), "1"),
                  !qstrcmp(udev_device_get_property_value(device, "DISK_EJECT_REQUEST"), "1"));
}

void LinuxManager::addWithDisc(const LinuxDeviceRecord &record)
{
    addDevice(record, true);
    if (std::optional<LinuxDeviceRecord> disc = LinuxDeviceReader::discIn(record))
        addDevice(*disc, true);
}

void LinuxManager::refreshDevice(const StatePointer &existing, const LinuxDeviceRecord &fresh,
                                 bool mediaChange, bool ejectRequest)
{
    existing->refresh(fresh);
    if (existing->offers(Type::OpticalDrive)) {
        refreshDisc(*existing, mediaChange);
        if (ejectRequest)
            existing->pressEject();
    }
    applyMounts(existing.data(), true);
}

void LinuxManager::refreshDisc(const LinuxDeviceState &drive, bool mediaChange)
{
    // A new medium is a new disc, even of the same kind.
    const QString discUdi = drive.udi() + QLatin1String("/disc");
    const StatePointer oldDisc = m_devices.find(discUdi);
    const std::optional<LinuxDeviceRecord> newDisc = LinuxDeviceReader::discIn(drive.record());
    if (oldDisc && (!newDisc || mediaChange || oldDisc->record().types != newDisc->types))
        removeDevice(discUdi);
    if (newDisc && !m_devices.contains(discUdi))
        addDevice(*newDisc, true);
    else if (newDisc && oldDisc)
        oldDisc->refresh(*newDisc);
}

void LinuxManager::addDevice(const LinuxDeviceRecord &record, bool announce)
{
    const StatePointer state = StatePointer::create(record);
    m_devices.resolveParent(state.data());
    m_devices.insert(state);
    if (m_powerBatteries && state->offers(Type::Battery) && record.powerService.isEmpty())
        m_powerBatteries->adopt(state);
    applyMounts(state.data(), false);
    if (announce)
        Q_EMIT deviceAdded(state->udi());
    const QString containerUdi = state->record().access.containerUdi;
    if (!containerUdi.isEmpty())
        updateContainer(containerUdi, announce);
}

void LinuxManager::removeDevice(const QString &udi)
{
    QStringList containers;
    for (const QString &doomed : m_devices.subtree(udi)) {
        const StatePointer state = m_devices.take(doomed);
        if (state && !state->record().access.containerUdi.isEmpty())
            containers.append(state->record().access.containerUdi);
        Q_EMIT deviceRemoved(doomed);
    }
    for (const QString &container : std::as_const(containers))
        updateContainer(container, true);
}

void LinuxManager::mountTableChanged()
{
    // A device whose file system only the mount table names (it could not be probed) becomes
    // a volume when it is mounted, and stops being one when it is unmounted.
    QList<LinuxDeviceRecord> reclassified;
    for (const StatePointer &state : m_devices) {
        const LinuxDeviceRecord &record = state->record();
        if (record.block.fileSystemSource != LinuxBlockData::MountTable
            && record.block.fileSystemSource != LinuxBlockData::Unknown)
            continue;
        LinuxDeviceRecord fresh = record;
        if (!m_reader.applyMountedFileSystem(&fresh))
            continue;
        if (fresh.types != record.types)
            reclassified.append(fresh);
        else
            state->refresh(fresh);
    }
    for (const LinuxDeviceRecord &fresh : std::as_const(reclassified)) {
        // The devices below it go and come back with it, parents first.
        QList<LinuxDeviceRecord> below;
        for (const QString &udi : m_devices.subtree(fresh.udi)) {
            const StatePointer state = m_devices.find(udi);
            if (udi != fresh.udi && state && state->kind() != LinuxDeviceRecord::Disc)
                below.prepend(state->record());
        }
        removeDevice(fresh.udi);
        addWithDisc(fresh);
        for (const LinuxDeviceRecord &record : std::as_const(below))
            addDevice(record, true);
    }
    for (const StatePointer &state : m_devices)
        applyMounts(state.data(), true);
    updateShares(true);
}

void LinuxManager::applyMounts(LinuxDeviceState *state, bool announce)
{
    const LinuxDeviceRecord &record = state->record();
    if (!record.offers(Type::StorageAccess) || record.kind == LinuxDeviceRecord::Share)
        return;
    // An encrypted container is never mounted itself: its clear side is the volume that is.
    if (record.isEncryptedContainer())
        return;
    state->setMountPaths(LinuxMountTable::mountPaths(m_mounts->mountsOf(
                                 LinuxDeviceReader::mountableDevice(record))),
                         announce);
}

void LinuxManager::updateContainer(const QString &containerUdi, bool)
{
    const StatePointer container = m_devices.find(containerUdi);
    if (container && container->offers(Type::StorageAccess))
        container->setOpened(m_devices.isOpened(containerUdi));
}

void LinuxManager::updateShares(bool announce)
{
    QMap<QString, LinuxDeviceRecord> shares;
    for (const LinuxDeviceRecord &share : m_reader.readShares(m_mounts->entries()))
        shares.insert(share.udi, share);

    // A share whose mount changed is removed and added anew.
    QStringList gone;
    for (const StatePointer &state : m_devices) {
        if (state->kind() != LinuxDeviceRecord::Share)
            continue;
        const auto now = shares.constFind(state->udi());
        if (now == shares.cend() || now->properties != state->record().properties)
            gone.append(state->udi());
        else
            shares.remove(state->udi());
    }
    for (const QString &udi : std::as_const(gone)) {
        m_devices.take(udi);
        if (announce)
            Q_EMIT deviceRemoved(udi);
    }
    for (const LinuxDeviceRecord &share : std::as_const(shares)) {
        m_devices.insert(StatePointer::create(share));
        if (announce)
            Q_EMIT deviceAdded(share.udi);
    }
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
