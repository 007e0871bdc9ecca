// SPDX-License-Identifier: MIT
#include "linuxdevicereader.h"

#include "linuxblockprobe.h"
#include "linuxmounttable.h"
#include "linuxpresentation.h"
#include "linuxsizes.h"
#include "linuxsubsystemreaders.h"

#include <corvane/interfaces/networkshare.h>

#include <QtCore/QFile>
#include <QtCore/QMap>

#include <libudev.h>

#include <algorithm>

namespace Corvane {
namespace Backends {
namespace Linux {

using Type = Corvane::DeviceInterface::Type;

namespace {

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

const LinuxSubsystemReader *readerOf(const char *subsystem)
{
    for (const LinuxSubsystemReader &reader : linuxSubsystemReaders()) {
        if (!qstrcmp(reader.subsystem, subsystem))
            return &reader;
    }
    return nullptr;
}

bool isShareType(const QString &fsType)
{
    return fsType == QLatin1String("nfs") || fsType == QLatin1String("nfs4")
            || fsType == QLatin1String("cifs") || fsType == QLatin1String("smb3");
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

// Whether udev's database tells what the block device holds, even if it is nothing.
bool udevNamesFileSystem(const LinuxDeviceRecord &record)
{
    return !record.value("ID_FS_TYPE").isEmpty() || !record.value("ID_FS_USAGE").isEmpty()
            || !record.value("ID_PART_TABLE_TYPE").isEmpty();
}

// Whether reading the device is harmless: it has a size, it is no drive with removable media
// that udev itself probes only once a medium is known (optical, floppy), and no suspended
// device-mapper device, on which a read would wait until it resumes.
bool isProbeable(const LinuxDeviceRecord &record)
{
    return !record.devnode.isEmpty() && sectorsToBytes(record.value("size")) > 0
            && !record.sysname.startsWith(QLatin1String("sr"))
            && !record.sysname.startsWith(QLatin1String("fd"))
            && record.value("dm/suspended") != QLatin1String("1");
}

// A device-mapper device (a clear side, a logical volume) or a software RAID array is built on
// other block devices: a volume, never a drive.
bool isVirtualVolume(const LinuxDeviceRecord &record)
{
    return record.devpath.startsWith(QLatin1String("/devices/virtual/block/"))
            && (record.sysname.startsWith(QLatin1String("dm-"))
                || record.sysname.startsWith(QLatin1String("md")));
}

LinuxDeviceRecord shareOf(const MountEntry &entry, const QString &udiRoot)
{
    LinuxDeviceRecord share;
    share.kind = LinuxDeviceRecord::Share;
    share.udi = udiRoot + QLatin1String("/share") + entry.mountPoint;
    share.parentUdi = udiRoot;
    share.share.url = shareUrlOf(entry, &share.share.type);
    share.access.accessible = true;
    share.access.mountPoint = entry.mountPoint;
    share.access.mountPaths = {entry.mountPoint};
    share.properties.insert(QStringLiteral("fstype"), entry.fsType);
    share.properties.insert(QStringLiteral("source"), entry.source);
    share.properties.insert(QStringLiteral("mountpoint"), entry.mountPoint);
    share.addType(Type::GenericInterface);
    share.addType(Type::StorageAccess);
    share.addType(Type::NetworkShare);
    const QString name = share.share.url.path().section(QLatin1Char('/'), -1, -1,
                                                         QString::SectionSkipEmpty);
    share.vendor = share.share.url.host();
    share.product = name.isEmpty() ? entry.source : name;
    share.description = share.vendor.isEmpty()
            ? share.product
            : share.product + QLatin1String(" on ") + share.vendor;
    share.icon = QStringLiteral("folder-remote");
    return share;
}

} // namespace

LinuxDeviceReader::LinuxDeviceReader(const LinuxPaths &paths, const QString &udiRoot)
    : m_paths(paths)
    , m_udiRoot(udiRoot)
{
}

QList<const char *> LinuxDeviceReader::subsystems()
{
    QList<const char *> names;
    for (const LinuxSubsystemReader &reader : linuxSubsystemReaders())
        names.append(reader.subsystem);
    return names;
}

std::optional<LinuxDeviceRecord> LinuxDeviceReader::read(udev_device *device)
{
    const char *subsystem = udev_device_get_subsystem(device);
    const char *devpath = udev_device_get_devpath(device);
    const LinuxSubsystemReader *reader = subsystem ? readerOf(subsystem) : nullptr;
    if (!reader || !devpath || !*devpath)
        return std::nullopt;

    LinuxDeviceRecord record;
    record.devpath = QString::fromUtf8(devpath);
    record.udi = m_udiRoot + record.devpath;
    record.sysname = fromUdev(udev_device_get_sysname(device));
    record.devnode = fromUdev(udev_device_get_devnode(device));
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device))
    {
        const char *name = udev_list_entry_get_name(entry);
        if (!name || isEventProperty(name))
            continue;
        const char *value = udev_list_entry_get_value(entry);
        record.properties.insert(QByteArrayView(name), QByteArrayView(value ? value : ""));
    }
    record.addType(Type::GenericInterface);
    // Everything on USB or FireWire can be unplugged: the device path runs through the
    // controller's usbN or fwN node.
    const QString bus = record.value("ID_BUS");
    record.hotpluggable = bus == QLatin1String("usb") || bus == QLatin1String("ieee1394")
            || record.devpath.contains(QLatin1String("/usb"));

    if (!reader->read(device, &record, this))
        return std::nullopt;
    presentDevice(&record);
    return record;
}

LinuxDeviceRecord LinuxDeviceReader::readComputer() const
{
    LinuxDeviceRecord computer;
    computer.udi = m_udiRoot;
    computer.kind = LinuxDeviceRecord::Computer;
    computer.addType(Type::GenericInterface);
    static const char *const dmiKeys[] = {"sys_vendor", "product_name", "product_version",
                                          "chassis_type"};
    for (const char *key : dmiKeys) {
        const QString value = QString::fromUtf8(readSmallFile(
                m_paths.dmiDir + QLatin1Char('/') + QLatin1String(key), 256)).trimmed();
        if (!value.isEmpty())
            computer.properties.insert(QLatin1String(key), value);
    }
    computer.vendor = computer.value("sys_vendor");
    computer.product = computer.value("product_name");
    computer.description =
            computer.product.isEmpty() ? QStringLiteral("Computer") : computer.product;
    // SMBIOS chassis types of portable machines: portable, laptop, notebook, sub-notebook and
    // the later convertible, detachable and tablet kinds.
    static const int portable[] = {8, 9, 10, 14, 30, 31, 32};
    int chassis = 0;
    parseCount(computer.value("chassis_type"), &chassis);
    computer.icon = std::find(std::begin(portable), std::end(portable), chassis) != std::end(portable)
            ? QStringLiteral("computer-laptop")
            : QStringLiteral("computer");
    return computer;
}

std::optional<LinuxDeviceRecord> LinuxDeviceReader::discIn(const LinuxDeviceRecord &drive)
{
    if (!drive.offers(Type::OpticalDrive) || !drive.flag("ID_CDROM_MEDIA"))
        return std::nullopt;
    LinuxDeviceRecord disc;
    disc.udi = drive.udi + QLatin1String("/disc");
    disc.parentUdi = drive.udi;
    disc.devpath = drive.devpath;
    disc.sysname = drive.sysname;
    disc.devnode = drive.devnode;
    disc.properties = drive.properties;
    disc.block.major = drive.block.major;
    disc.block.minor = drive.block.minor;
    disc.hotpluggable = drive.hotpluggable;
    disc.kind = LinuxDeviceRecord::Disc;
    disc.addType(Type::GenericInterface);
    disc.addType(Type::Block);
    disc.addType(Type::StorageVolume);
    disc.addType(Type::OpticalDisc);
    if (drive.value("ID_FS_USAGE") == QLatin1String("filesystem"))
        disc.addType(Type::StorageAccess);
    presentDevice(&disc);
    return disc;
}

QList<LinuxDeviceRecord> LinuxDeviceReader::readShares(const QList<MountEntry> &table) const
{
    QMap<QString, LinuxDeviceRecord> shares;
    for (const MountEntry &entry : table) {
        if (!isShareType(entry.fsType))
            continue;
        LinuxDeviceRecord share = shareOf(entry, m_udiRoot);
        shares.insert(share.udi, share);
    }
    return shares.values();
}

const CpuInfoEntry *LinuxDeviceReader::cpuInfo(int number)
{
    // The kernel writes the whole table for every read, which costs more than most devices.
    if (!m_cpuInfoRead) {
        m_cpuInfo = parseCpuInfo(readSmallFile(m_paths.cpuInfo, 4 * 1024 * 1024));
        m_cpuInfoRead = true;
    }
    for (const CpuInfoEntry &entry : m_cpuInfo) {
        if (entry.number == number)
            return &entry;
    }
    return m_cpuInfo.isEmpty() ? nullptr : &m_cpuInfo.first();
}

MediaPlayerInfo LinuxDeviceReader::mediaPlayerInfo(const QString &name)
{
    if (name == QLatin1String("1") || !isMediaPlayerInfoName(name))
        return MediaPlayerInfo();
    const auto cached = m_playerInfo.constFind(name);
    if (cached != m_playerInfo.cend())
        return cached.value();
    const MediaPlayerInfo info = parseMediaPlayerInfo(readSmallFile(
            m_paths.mediaPlayerInfoDir + QLatin1Char('/') + name + QLatin1String(".mpi"),
            64 * 1024));
    m_playerInfo.insert(name, info);
    return info;
}

void LinuxDeviceReader::readFileSystem(udev_device *device, LinuxDeviceRecord *record) const
{
    record->block.fileSystemSource = LinuxBlockData::Udev;
    // udev has read the device, or has nothing for a device it read: its word stands, and
    // nothing is read from the device, which keeps the scan of a desktop cheap.
    if (udevNamesFileSystem(*record) || udev_device_get_is_initialized(device) > 0)
        return;
    record->block.fileSystemSource = LinuxBlockData::Unknown;
    if (isProbeable(*record)) {
        const LinuxBlockProbe probe = LinuxBlockProbe::probe(record->devnode);
        if (probe.outcome == LinuxBlockProbe::Found) {
            for (auto it = probe.properties.cbegin(); it != probe.properties.cend(); ++it)
                record->properties.insert(it.key(), it.value());
            record->block.fileSystemSource = LinuxBlockData::Probe;
            return;
        }
    }
    applyMountedFileSystem(record);
}

bool LinuxDeviceReader::applyMountedFileSystem(LinuxDeviceRecord *record) const
{
    LinuxBlockData &block = record->block;
    if (block.fileSystemSource != LinuxBlockData::MountTable
        && block.fileSystemSource != LinuxBlockData::Unknown)
        return false;
    const QList<MountEntry> mounts = m_mounts ? m_mounts->mountsOf(mountableDevice(*record))
                                              : QList<MountEntry>();
    const QString type = mounts.isEmpty() ? QString() : mounts.constFirst().fsType;
    const QString told = block.fileSystemSource == LinuxBlockData::MountTable
            ? record->value("ID_FS_TYPE")
            : QString();
    if (type == told)
        return false;
    record->properties.remove(QStringLiteral("ID_FS_TYPE"));
    record->properties.remove(QStringLiteral("ID_FS_USAGE"));
    block.fileSystemSource = LinuxBlockData::Unknown;
    if (!type.isEmpty()) {
        record->properties.insert(QStringLiteral("ID_FS_TYPE"), type);
        record->properties.insert(QStringLiteral("ID_FS_USAGE"), QStringLiteral("filesystem"));
        block.fileSystemSource = LinuxBlockData::MountTable;
    }
    classifyBlock(record);
    presentDevice(record);
    return true;
}

void LinuxDeviceReader::classifyBlock(LinuxDeviceRecord *record)
{
    record->types = 0;
    record->addType(Type::GenericInterface);
    record->addType(Type::Block);
    const QString usage = record->value("ID_FS_USAGE");
    const bool accessible =
            usage == QLatin1String("filesystem") || usage == QLatin1String("crypto");
    if (record->value("DEVTYPE") == QLatin1String("partition") || isVirtualVolume(*record)
        || record->value("DM_UUID").startsWith(QLatin1String("CRYPT-"))) {
        record->kind = LinuxDeviceRecord::Volume;
        record->addType(Type::StorageVolume);
        if (accessible)
            record->addType(Type::StorageAccess);
    } else {
        // A whole disk: the volume itself too when it holds a file system without a partition
        // table (a stick formatted whole, a loop device of an image). Without udev the kernel's
        // name (srN) tells an optical drive.
        record->kind = LinuxDeviceRecord::Drive;
        record->addType(Type::StorageDrive);
        const bool optical = record->flag("ID_CDROM")
                || record->value("ID_TYPE") == QLatin1String("cd")
                || (record->sysname.startsWith(QLatin1String("sr"))
                    && record->block.fileSystemSource != LinuxBlockData::Udev);
        if (optical) {
            record->addType(Type::OpticalDrive);
        } else if (!usage.isEmpty()) {
            record->addType(Type::StorageVolume);
            if (accessible)
                record->addType(Type::StorageAccess);
        }
    }
    // A player that shows itself as a disk, or its partitions.
    if (!record->value("ID_MEDIA_PLAYER").isEmpty())
        record->addType(Type::PortableMediaPlayer);
}

MountableDevice LinuxDeviceReader::mountableDevice(const LinuxDeviceRecord &record)
{
    MountableDevice device;
    device.major = record.block.major;
    device.minor = record.block.minor;
    if (!record.devnode.isEmpty())
        device.deviceFiles.append(record.devnode);
    // udev's links (/dev/disk/by-uuid/..., /dev/mapper/name), and the device-mapper name that
    // libdevmapper gives a node of its own where no udev daemon makes the link.
    device.deviceFiles += record.value("DEVLINKS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString dmName = record.value("DM_NAME");
    if (dmName.isEmpty())
        dmName = record.value("dm/name");
    if (!dmName.isEmpty() && !dmName.contains(QLatin1Char('/')))
        device.deviceFiles.append(QLatin1String("/dev/mapper/") + dmName);
    return device;
}

bool LinuxDeviceReader::parseCount(const QString &text, int *value)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (ok && number >= 0)
        *value = number;
    return ok && number >= 0;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
