// SPDX-License-Identifier: MIT
#include "linuxmanager.h"

#include "linuxdevice.h"
#include "linuxmounttable.h"
#include "linuxpresentation.h"
#include "linuxsizes.h"
#include "linuxstoragevolume.h"
#include "udisksclient.h"
#include "upowerbatteries.h"

#include <corvane/genericinterface.h>
#include <corvane/interfaces/networkshare.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSocketNotifier>

#include <algorithm>

#include <libudev.h>
#include <poll.h>

#include <cerrno>

namespace Corvane {
namespace Backends {
namespace Linux {

using Type = Corvane::DeviceInterface::Type;

namespace {

const char udiRootText[] = "/org/nembra/corvane/udev";

// The subsystems whose devices can be kept; usb only for its usb_device devices.
const char *const subsystems[] = {"block", "power_supply", "cpu", "video4linux", "usb"};

// The sysfs attributes read per subsystem: the ones some getter answers from.
const char *const blockAttributes[] = {"dev", "size", "removable", "ro", "queue/rotational"};
const char *const powerSupplyAttributes[] = {
    "type", "present", "online", "status", "scope", "capacity", "capacity_level",
    "energy_now", "energy_full", "energy_full_design", "charge_now", "charge_full",
    "charge_full_design", "power_now", "current_now", "voltage_now", "voltage_min_design",
    "time_to_empty_now", "time_to_full_now", "technology", "serial_number", "manufacturer",
    "model_name", "cycle_count", "temp"};
const char *const cpuAttributes[] = {"cpufreq/cpuinfo_max_freq", "cpufreq/cpuinfo_min_freq"};
const char *const usbAttributes[] = {"manufacturer", "product", "idVendor", "idProduct",
                                     "serial", "busnum", "devnum"};
const char *const videoAttributes[] = {"name"};

// Properties that describe one uevent, not the device.
bool isEventProperty(const char *name)
{
    return !qstrcmp(name, "ACTION") || !qstrcmp(name, "SEQNUM")
            || !qstrcmp(name, "DISK_MEDIA_CHANGE") || !qstrcmp(name, "DISK_EJECT_REQUEST")
            || !qstrcmp(name, "SYNTH_UUID");
}

// A small text file, or an empty string; sysfs and /proc files are read to their end.
QByteArray readSmallFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return readAtMost(&file, limit);
}

QString fromUdev(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

template<std::size_t N>
void readAttributes(udev_device *device, const char *const (&names)[N], LinuxDeviceState *state)
{
    for (const char *name : names) {
        const char *value = udev_device_get_sysattr_value(device, name);
        if (value)
            state->values.insert(QLatin1String(name), QString::fromUtf8(value).trimmed());
    }
}

bool parseNumber(const QString &text, int *value)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (ok && number >= 0)
        *value = number;
    return ok && number >= 0;
}

// The share a network mount names, or an invalid URL: "server:/x" for nfs,
// "//server/share" for cifs and smb3.
QUrl shareUrlOf(const MountEntry &entry, int *type)
{
    QUrl url;
    QString host;
    QString path;
    if (entry.fsType == QLatin1String("nfs") || entry.fsType == QLatin1String("nfs4")) {
        *type = Corvane::NetworkShare::Nfs;
        url.setScheme(QStringLiteral("nfs"));
        const qsizetype separator = entry.source.indexOf(QLatin1String(":/"));
        if (separator <= 0)
            return QUrl();
        host = entry.source.left(separator);
        path = entry.source.mid(separator + 1);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
    } else {
        *type = entry.fsType == QLatin1String("smb3") ? Corvane::NetworkShare::Smb3
                                                      : Corvane::NetworkShare::Cifs;
        url.setScheme(QStringLiteral("smb"));
        if (!entry.source.startsWith(QLatin1String("//")))
            return QUrl();
        const QString rest = entry.source.mid(2);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        host = slash < 0 ? rest : rest.left(slash);
        path = slash < 0 ? QString() : rest.mid(slash);
    }
    url.setHost(host, QUrl::StrictMode);
    url.setPath(path, QUrl::DecodedMode);
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

bool isShareType(const QString &fsType)
{
    return fsType == QLatin1String("nfs") || fsType == QLatin1String("nfs4")
            || fsType == QLatin1String("cifs") || fsType == QLatin1String("smb3");
}

} // namespace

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
{
    m_udev = udev_new();
    m_cpuInfo = parseCpuInfo(readSmallFile(m_paths.cpuInfo, 4 * 1024 * 1024));
    m_mounts = new LinuxMountTable(m_paths.mountInfo, m_paths.mountInfoIsKernel, this);
    connect(m_mounts, &LinuxMountTable::changed, this, &LinuxManager::mountTableChanged);
    if (!m_udev)
        return;

    // The monitor listens before the scan, so no device plugged in between is missed; a
    // device seen twice is only refreshed.
    // Without a udev daemon no "udev" event is ever sent; the kernel's own are then the ones.
    m_monitorSource = QFileInfo::exists(QStringLiteral("/run/udev")) ? QStringLiteral("udev")
                                                                     : QStringLiteral("kernel");
    m_monitor = udev_monitor_new_from_netlink(m_udev, m_monitorSource.toLatin1().constData());
    if (m_monitor) {
        for (const char *subsystem : subsystems)
            udev_monitor_filter_add_match_subsystem_devtype(m_monitor, subsystem, nullptr);
        if (udev_monitor_enable_receiving(m_monitor) >= 0) {
            m_monitorNotifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor),
                                                    QSocketNotifier::Read, this);
            connect(m_monitorNotifier, &QSocketNotifier::activated, this,
                    &LinuxManager::readMonitor);
        }
    }
    m_disks = new UDisksClient(QDBusConnection::systemBus(), this);
    enumerate();
    // The power service answers later; its batteries then replace the sysfs readings.
    m_powerBatteries = new UPowerBatteries(this);
}

LinuxManager::~LinuxManager()
{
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
    return m_devices.keys();
}

QStringList LinuxManager::udisOfType(const QString &parentUdi, Type type)
{
    if (parentUdi.isEmpty() && type == Type::Unknown)
        return allUdis();
    QStringList result;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        const LinuxDeviceState &state = *it.value();
        if (!parentUdi.isEmpty() && state.parentUdi != parentUdi)
            continue;
        if (type == Type::Unknown || state.offers(type))
            result.append(it.key());
    }
    return result;
}

QObject *LinuxManager::makeDevice(const QString &udi)
{
    const StatePointer state = m_devices.value(udi);
    return state ? new LinuxDevice(state) : nullptr;
}

void LinuxManager::enumerate()
{
    addDevice(makeComputer(), false);
    const QList<StatePointer> found = scan();
    // Parents are found once every device is known, whatever order the scan gave.
    for (const StatePointer &state : found) {
        state->disks = m_disks;
        m_devices.insert(state->udi, state);
    }
    for (const StatePointer &state : found)
        resolveParent(state.data());
    for (const StatePointer &state : found) {
        applyMounts(state.data(), false);
        if (!state->containerUdi.isEmpty())
            updateContainer(state->containerUdi, false);
    }
    updateShares(false);
}

QList<LinuxManager::StatePointer> LinuxManager::scan()
{
    QList<StatePointer> found;
    udev_enumerate *enumeration = udev_enumerate_new(m_udev);
    if (!enumeration)
        return found;
    for (const char *subsystem : subsystems)
        udev_enumerate_add_match_subsystem(enumeration, subsystem);
    udev_enumerate_scan_devices(enumeration);
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration))
    {
        // A device that vanished since the scan gives no object and is skipped.
        udev_device *device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        if (StatePointer state = readDevice(device)) {
            found.append(state);
            if (StatePointer disc = makeDisc(*state))
                found.append(disc);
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
    QMap<QString, StatePointer> fresh;
    for (const StatePointer &state : scan())
        fresh.insert(state->udi, state);

    // Gone first, deepest first as removeTree does; then changed or new, parents first.
    QStringList gone;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        const LinuxDeviceState::Kind kind = it.value()->kind;
        // A battery that only the power service knows has no sysfs path and stays.
        if (kind != LinuxDeviceState::Computer && kind != LinuxDeviceState::Share
            && !it.value()->devpath.isEmpty() && !fresh.contains(it.key()))
            gone.append(it.key());
    }
    for (const QString &udi : std::as_const(gone))
        removeTree(udi);
    for (const StatePointer &state : std::as_const(fresh)) {
        const StatePointer existing = m_devices.value(state->udi);
        if (existing && (existing->types != state->types || existing->kind != state->kind))
            removeTree(state->udi);
        if (!m_devices.contains(state->udi))
            addDevice(state, true);
        else if (state->kind != LinuxDeviceState::Disc)
            refreshDevice(existing, state, false, false);
    }
}

LinuxManager::StatePointer LinuxManager::makeComputer() const
{
    auto state = StatePointer::create();
    state->udi = udiRoot();
    state->kind = LinuxDeviceState::Computer;
    state->addType(Type::GenericInterface);
    const auto dmi = [this](const char *name) {
        return QString::fromUtf8(
                readSmallFile(m_paths.dmiDir + QLatin1Char('/') + QLatin1String(name), 256)).trimmed();
    };
    static const char *const dmiKeys[] = {"sys_vendor", "product_name", "product_version",
                                          "chassis_type"};
    for (const char *key : dmiKeys) {
        const QString value = dmi(key);
        if (!value.isEmpty())
            state->values.insert(QLatin1String(key), value);
    }
    state->vendor = state->value("sys_vendor");
    state->product = state->value("product_name");
    state->description = state->product.isEmpty() ? QStringLiteral("Computer") : state->product;
    // SMBIOS chassis types of portable machines: portable, laptop, notebook, sub-notebook and
    // the later convertible, detachable and tablet kinds.
    static const int portable[] = {8, 9, 10, 14, 30, 31, 32};
    int chassis = 0;
    parseNumber(state->value("chassis_type"), &chassis);
    state->icon = std::find(std::begin(portable), std::end(portable), chassis) != std::end(portable)
            ? QStringLiteral("computer-laptop")
            : QStringLiteral("computer");
    return state;
}

LinuxManager::StatePointer LinuxManager::readDevice(udev_device *device)
{
    const char *subsystemText = udev_device_get_subsystem(device);
    const char *devpath = udev_device_get_devpath(device);
    if (!subsystemText || !devpath || !*devpath)
        return StatePointer();
    const QByteArray subsystem(subsystemText);

    auto state = StatePointer::create();
    state->devpath = QString::fromUtf8(devpath);
    state->udi = udiRoot() + state->devpath;
    state->sysname = fromUdev(udev_device_get_sysname(device));
    state->devnode = fromUdev(udev_device_get_devnode(device));
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device))
    {
        const char *name = udev_list_entry_get_name(entry);
        if (!name || isEventProperty(name))
            continue;
        state->values.insert(QString::fromUtf8(name),
                             QString::fromUtf8(udev_list_entry_get_value(entry)));
    }
    state->addType(Type::GenericInterface);
    // Everything on USB or FireWire can be unplugged: the device path runs through the
    // controller's usbN or fwN node.
    const QString bus = state->value("ID_BUS");
    state->hotpluggable = bus == QLatin1String("usb") || bus == QLatin1String("ieee1394")
            || state->devpath.contains(QLatin1String("/usb"));

    if (subsystem == "block") {
        readAttributes(device, blockAttributes, state.data());
        if (!parseNumber(state->value("MAJOR"), &state->major)
            || !parseNumber(state->value("MINOR"), &state->minor)) {
            const QStringList numbers = state->value("dev").split(QLatin1Char(':'));
            if (numbers.size() == 2) {
                parseNumber(numbers.at(0), &state->major);
                parseNumber(numbers.at(1), &state->minor);
            }
        }
        const QString devtype = state->value("DEVTYPE");
        const QString usage = state->value("ID_FS_USAGE");
        const bool accessible = usage == QLatin1String("filesystem") || usage == QLatin1String("crypto");
        state->addType(Type::Block);
        if (devtype == QLatin1String("partition")
            || state->value("DM_UUID").startsWith(QLatin1String("CRYPT-"))) {
            state->kind = LinuxDeviceState::Volume;
            state->addType(Type::StorageVolume);
            if (accessible)
                state->addType(Type::StorageAccess);
        } else if (devtype == QLatin1String("disk")) {
            // Unattached loop devices and ram disks hold nothing.
            if ((state->sysname.startsWith(QLatin1String("loop"))
                 || state->sysname.startsWith(QLatin1String("ram")))
                && sectorsToBytes(state->value("size")) == 0)
                return StatePointer();
            state->kind = LinuxDeviceState::Drive;
            state->addType(Type::StorageDrive);
            const bool optical = state->flag("ID_CDROM") || state->value("ID_TYPE") == QLatin1String("cd");
            if (optical) {
                state->addType(Type::OpticalDrive);
            } else if (!usage.isEmpty()) {
                // A disk without a partition table, holding a file system itself.
                state->addType(Type::StorageVolume);
                if (accessible)
                    state->addType(Type::StorageAccess);
            }
            const quint64 usec = udev_device_get_usec_since_initialized(device);
            if (usec > 0)
                state->timeDetected = QDateTime::currentDateTimeUtc().addMSecs(-qint64(usec / 1000));
        } else {
            return StatePointer();
        }
        if (!state->value("ID_MEDIA_PLAYER").isEmpty()) {
            state->addType(Type::PortableMediaPlayer);
            readMediaPlayer(state.data());
        }
    } else if (subsystem == "power_supply") {
        readAttributes(device, powerSupplyAttributes, state.data());
        state->kind = LinuxDeviceState::PowerSupply;
        const QString type = state->value("type");
        if (type == QLatin1String("Battery") || type == QLatin1String("UPS"))
            state->addType(Type::Battery);
    } else if (subsystem == "cpu") {
        if (!state->sysname.startsWith(QLatin1String("cpu"))
            || !parseNumber(state->sysname.mid(3), &state->cpuNumber))
            return StatePointer();
        readAttributes(device, cpuAttributes, state.data());
        state->kind = LinuxDeviceState::Processor;
        state->addType(Type::Processor);
        readProcessor(state.data());
    } else if (subsystem == "video4linux") {
        if (!state->value("ID_V4L_CAPABILITIES").contains(QLatin1String(":capture:")))
            return StatePointer();
        readAttributes(device, videoAttributes, state.data());
        state->kind = LinuxDeviceState::Webcam;
        state->addType(Type::Camera);
    } else if (subsystem == "usb") {
        if (state->value("DEVTYPE") != QLatin1String("usb_device"))
            return StatePointer();
        const bool camera = state->flag("ID_GPHOTO2");
        const bool player = !state->value("ID_MEDIA_PLAYER").isEmpty();
        if (!camera && !player)
            return StatePointer();
        readAttributes(device, usbAttributes, state.data());
        state->kind = LinuxDeviceState::UsbDevice;
        if (camera)
            state->addType(Type::Camera);
        if (player) {
            state->addType(Type::PortableMediaPlayer);
            readMediaPlayer(state.data());
        }
    } else {
        return StatePointer();
    }
    presentDevice(state.data());
    return state;
}

LinuxManager::StatePointer LinuxManager::makeDisc(const LinuxDeviceState &drive) const
{
    if (!drive.offers(Type::OpticalDrive) || !drive.flag("ID_CDROM_MEDIA"))
        return StatePointer();
    auto disc = StatePointer::create();
    disc->udi = drive.udi + QLatin1String("/disc");
    disc->parentUdi = drive.udi;
    disc->devpath = drive.devpath;
    disc->sysname = drive.sysname;
    disc->devnode = drive.devnode;
    disc->values = drive.values;
    disc->major = drive.major;
    disc->minor = drive.minor;
    disc->hotpluggable = drive.hotpluggable;
    disc->kind = LinuxDeviceState::Disc;
    disc->addType(Type::GenericInterface);
    disc->addType(Type::Block);
    disc->addType(Type::StorageVolume);
    disc->addType(Type::OpticalDisc);
    if (drive.value("ID_FS_USAGE") == QLatin1String("filesystem"))
        disc->addType(Type::StorageAccess);
    presentDevice(disc.data());
    return disc;
}

void LinuxManager::readProcessor(LinuxDeviceState *state) const
{
    const CpuInfoEntry *info = nullptr;
    for (const CpuInfoEntry &entry : m_cpuInfo) {
        if (entry.number == state->cpuNumber) {
            info = &entry;
            break;
        }
    }
    if (!info && !m_cpuInfo.isEmpty())
        info = &m_cpuInfo.first();

    int maxKhz = 0;
    int minKhz = 0;
    const bool hasMax = parseNumber(state->value("cpufreq/cpuinfo_max_freq"), &maxKhz);
    const bool hasMin = parseNumber(state->value("cpufreq/cpuinfo_min_freq"), &minKhz);
    state->maxSpeed = hasMax ? maxKhz / 1000 : (info ? info->mhz : 0);
    state->canChangeFrequency = hasMax && hasMin && minKhz < maxKhz;
    if (info) {
        state->instructionSets = int(info->instructionSets);
        state->vendor = info->vendor;
        state->product = info->model;
    }
}

void LinuxManager::readMediaPlayer(LinuxDeviceState *state)
{
    // "1" only says that the device is a player; any other value names its description file.
    const QString name = state->value("ID_MEDIA_PLAYER");
    if (name == QLatin1String("1") || !isMediaPlayerInfoName(name))
        return;
    const auto cached = m_playerInfo.constFind(name);
    if (cached != m_playerInfo.cend()) {
        state->player = cached.value();
        return;
    }
    state->player = parseMediaPlayerInfo(
            readSmallFile(m_paths.mediaPlayerInfoDir + QLatin1Char('/') + name + QLatin1String(".mpi"),
                          64 * 1024));
    m_playerInfo.insert(name, state->player);
}

void LinuxManager::resolveParent(LinuxDeviceState *state) const
{
    if (state->kind == LinuxDeviceState::Computer) {
        state->parentUdi.clear();
        return;
    }
    if (state->kind == LinuxDeviceState::Disc || state->kind == LinuxDeviceState::Share) {
        if (state->parentUdi.isEmpty())
            state->parentUdi = udiRoot();
        return;
    }
    // The clear side of a LUKS container: DM_UUID is CRYPT-LUKSn-<uuid without dashes>-<name>.
    const QString dmUuid = state->value("DM_UUID");
    if (dmUuid.startsWith(QLatin1String("CRYPT-"))) {
        const QStringList parts = dmUuid.split(QLatin1Char('-'));
        const QString uuid = parts.size() >= 3 ? parts.at(2).toLower() : QString();
        for (const StatePointer &other : m_devices) {
            if (!uuid.isEmpty() && other->value("ID_FS_TYPE") == QLatin1String("crypto_LUKS")
                && other->value("ID_FS_UUID").remove(QLatin1Char('-')).toLower() == uuid) {
                state->parentUdi = other->udi;
                state->containerUdi = other->udi;
                return;
            }
        }
    }
    QString path = state->devpath;
    for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = path.lastIndexOf(QLatin1Char('/'))) {
        path.truncate(slash);
        const QString candidate = udiRoot() + path;
        if (m_devices.contains(candidate)) {
            state->parentUdi = candidate;
            return;
        }
    }
    state->parentUdi = udiRoot();
}

void LinuxManager::readMonitor()
{
    // Everything queued is read now, but no more than a bounded batch per wake-up, so that a
    // storm of events does not hold the event loop; the notifier fires again for the rest.
    pollfd pending{udev_monitor_get_fd(m_monitor), POLLIN, 0};
    for (int batch = 0; batch < 256; ++batch) {
        pending.revents = 0;
        if (poll(&pending, 1, 0) <= 0 || !(pending.revents & POLLIN))
            return;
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
    const QString udi = udiRoot() + QString::fromUtf8(devpath);
    if (action == "remove") {
        removeTree(udi);
        return;
    }
    // A renamed device is gone under its old path and new under the new one.
    if (action == "move") {
        if (const char *old = udev_device_get_property_value(device, "DEVPATH_OLD"))
            removeTree(udiRoot() + QString::fromUtf8(old));
    }
    const StatePointer existing = m_devices.value(udi);
    const StatePointer fresh = readDevice(device);
    if (!fresh) {
        if (existing)
            removeTree(udi);
        return;
    }
    if (!existing) {
        addDevice(fresh, true);
        if (StatePointer disc = makeDisc(*fresh))
            addDevice(disc, true);
        return;
    }
    if (existing->types != fresh->types || existing->kind != fresh->kind) {
        // The device became another kind of device (a disk got a file system): it is taken
        // out and put in again, so that no facade answers for a type it lost.
        removeTree(udi);
        addDevice(fresh, true);
        if (StatePointer disc = makeDisc(*fresh))
            addDevice(disc, true);
        return;
    }
    refreshDevice(existing, fresh,
                  !qstrcmp(udev_device_get_property_value(device, "DISK_MEDIA_CHANGE"), "1"),
                  !qstrcmp(udev_device_get_property_value(device, "DISK_EJECT_REQUEST"), "1"));
}

void LinuxManager::refreshDevice(const StatePointer &existing, const StatePointer &fresh,
                                 bool mediaChange, bool ejectRequest)
{
    const QMap<QString, int> changes = differences(existing->values, fresh->values);
    existing->values = fresh->values;
    existing->vendor = fresh->vendor;
    existing->product = fresh->product;
    existing->description = fresh->description;
    existing->icon = fresh->icon;
    existing->devnode = fresh->devnode;
    existing->major = fresh->major;
    existing->minor = fresh->minor;
    existing->maxSpeed = fresh->maxSpeed;
    existing->canChangeFrequency = fresh->canChangeFrequency;
    existing->player = fresh->player;
    if (!changes.isEmpty())
        Q_EMIT existing->propertyChanged(changes);

    if (existing->offers(Type::OpticalDrive)) {
        const QString discUdi = existing->udi + QLatin1String("/disc");
        const StatePointer oldDisc = m_devices.value(discUdi);
        StatePointer newDisc = makeDisc(*existing);
        if (oldDisc && (!newDisc || mediaChange || oldDisc->types != newDisc->types))
            removeTree(discUdi);
        if (newDisc && !m_devices.contains(discUdi)) {
            addDevice(newDisc, true);
        } else if (newDisc && oldDisc) {
            const QMap<QString, int> discChanges = differences(oldDisc->values, newDisc->values);
            oldDisc->values = newDisc->values;
            oldDisc->description = newDisc->description;
            oldDisc->icon = newDisc->icon;
            oldDisc->product = newDisc->product;
            if (!discChanges.isEmpty())
                Q_EMIT oldDisc->propertyChanged(discChanges);
        }
        if (ejectRequest)
            Q_EMIT existing->ejectPressed(existing->udi);
    }
    applyMounts(existing.data(), true);
}

QMap<QString, int> LinuxManager::differences(const QMap<QString, QString> &before,
                                             const QMap<QString, QString> &after)
{
    QMap<QString, int> changes;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.cend())
            changes.insert(it.key(), Corvane::GenericInterface::PropertyAdded);
        else if (old.value() != it.value())
            changes.insert(it.key(), Corvane::GenericInterface::PropertyModified);
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changes.insert(it.key(), Corvane::GenericInterface::PropertyRemoved);
    }
    return changes;
}

void LinuxManager::addDevice(const StatePointer &state, bool announce)
{
    resolveParent(state.data());
    state->disks = m_disks;
    m_devices.insert(state->udi, state);
    if (m_powerBatteries && state->offers(Type::Battery) && state->powerService.isEmpty())
        m_powerBatteries->adopt(state);
    applyMounts(state.data(), false);
    if (announce)
        Q_EMIT deviceAdded(state->udi);
    if (!state->containerUdi.isEmpty())
        updateContainer(state->containerUdi, announce);
}

void LinuxManager::removeTree(const QString &udi)
{
    if (!m_devices.contains(udi))
        return;
    // Every device below udi, deepest first, then udi itself.
    QList<QPair<int, QString>> doomed;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        int depth = 0;
        QString parent = it.key();
        while (!parent.isEmpty() && parent != udi && depth < 64) {
            const StatePointer state = m_devices.value(parent);
            parent = state ? state->parentUdi : QString();
            ++depth;
        }
        if (parent == udi)
            doomed.append({depth, it.key()});
    }
    std::stable_sort(doomed.begin(), doomed.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList containers;
    for (const auto &entry : std::as_const(doomed)) {
        const StatePointer state = m_devices.take(entry.second);
        if (state && !state->containerUdi.isEmpty())
            containers.append(state->containerUdi);
        Q_EMIT deviceRemoved(entry.second);
    }
    for (const QString &container : std::as_const(containers))
        updateContainer(container, true);
}

void LinuxManager::mountTableChanged()
{
    for (const StatePointer &state : std::as_const(m_devices))
        applyMounts(state.data(), true);
    updateShares(true);
}

void LinuxManager::applyMounts(LinuxDeviceState *state, bool announce)
{
    if (!state->offers(Type::StorageAccess) || state->kind == LinuxDeviceState::Share)
        return;
    // An encrypted container is accessible while it is open: its clear side is the volume
    // that gets mounted.
    if (state->value("ID_FS_USAGE") == QLatin1String("crypto"))
        return;
    MountableDevice device;
    device.major = state->major;
    device.minor = state->minor;
    if (!state->devnode.isEmpty())
        device.deviceFiles.append(state->devnode);
    // The first mount of the device is where its files are.
    const QList<MountEntry> mounts = m_mounts->mountsOf(device);
    const QString mountPoint = mounts.isEmpty() ? QString() : mounts.constFirst().mountPoint;
    const bool accessible = !mountPoint.isEmpty();
    const bool changed = accessible != state->accessible;
    state->mountPoint = mountPoint;
    state->accessible = accessible;
    if (changed && announce)
        Q_EMIT state->accessibilityChanged(accessible, state->udi);
}

void LinuxManager::updateContainer(const QString &containerUdi, bool announce)
{
    const StatePointer container = m_devices.value(containerUdi);
    if (!container || !container->offers(Type::StorageAccess))
        return;
    bool open = false;
    for (const StatePointer &state : std::as_const(m_devices))
        open = open || state->containerUdi == containerUdi;
    if (open == container->accessible)
        return;
    container->accessible = open;
    if (announce)
        Q_EMIT container->accessibilityChanged(open, containerUdi);
}

void LinuxManager::updateShares(bool announce)
{
    const QString prefix = udiRoot() + QLatin1String("/share");
    QMap<QString, StatePointer> shares;
    for (const MountEntry &entry : m_mounts->entries()) {
        if (!isShareType(entry.fsType))
            continue;
        auto state = StatePointer::create();
        state->kind = LinuxDeviceState::Share;
        state->udi = prefix + entry.mountPoint;
        state->parentUdi = udiRoot();
        state->shareUrl = shareUrlOf(entry, &state->shareType);
        state->accessible = true;
        state->mountPoint = entry.mountPoint;
        state->values.insert(QStringLiteral("fstype"), entry.fsType);
        state->values.insert(QStringLiteral("source"), entry.source);
        state->values.insert(QStringLiteral("mountpoint"), entry.mountPoint);
        state->addType(Type::GenericInterface);
        state->addType(Type::StorageAccess);
        state->addType(Type::NetworkShare);
        const QString share = state->shareUrl.path().section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        state->vendor = state->shareUrl.host();
        state->product = share.isEmpty() ? entry.source : share;
        state->description = state->vendor.isEmpty()
                ? state->product
                : state->product + QLatin1String(" on ") + state->vendor;
        state->icon = QStringLiteral("folder-remote");
        // A later mount on the same point hides the earlier one.
        shares.insert(state->udi, state);
    }

    QStringList gone;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        if (it.value()->kind != LinuxDeviceState::Share)
            continue;
        const StatePointer now = shares.value(it.key());
        if (!now || now->values != it.value()->values)
            gone.append(it.key());
        else
            shares.remove(it.key());
    }
    for (const QString &udi : std::as_const(gone)) {
        m_devices.remove(udi);
        if (announce)
            Q_EMIT deviceRemoved(udi);
    }
    for (const StatePointer &state : std::as_const(shares)) {
        m_devices.insert(state->udi, state);
        if (announce)
            Q_EMIT deviceAdded(state->udi);
    }
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
