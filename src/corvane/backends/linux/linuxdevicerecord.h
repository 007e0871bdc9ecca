// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXDEVICERECORD_H
#define CORVANE_BACKENDS_LINUX_LINUXDEVICERECORD_H

#include "linuxproperties.h"
#include "mediaplayerinfo.h"

#include <corvane/deviceinterface.h>

#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

namespace Corvane {
namespace Backends {
namespace Linux {

// A block device's numbers, for a drive when udev first saw it, and who told what it holds.
struct LinuxBlockData
{
    // Where the ID_FS_* and ID_PART_TABLE_* properties come from: udev's database, a probe of
    // the device by libblkid where udev has none, the mount table's type where the device
    // could not be probed, or nowhere.
    enum FileSystemSource { Udev, Probe, MountTable, Unknown };

    int major = 0;
    int minor = 0;
    QDateTime timeDetected;
    FileSystemSource fileSystemSource = Udev;
};

// Whether the files of a device that offers storage access can be reached, and where.
struct LinuxAccessData
{
    bool accessible = false;
    // The volume's own path; empty while it is not mounted.
    QString mountPoint;
    // Every mount of the volume, mountPoint first: also bind mounts of its folders and other
    // subvolumes, which hold some of its files.
    QStringList mountPaths;
    // A clear-text volume: the encrypted container it was opened from.
    QString containerUdi;
    // An encrypted container: a clear side of it is open (it is unlocked).
    bool opened = false;
    // The volume is an encrypted container, or its data passes through one (a clear side, a
    // logical volume on a clear side).
    bool encrypted = false;
};

// A processor: its number (the N of cpuN) and what cpufreq and cpuinfo say of it.
struct LinuxProcessorData
{
    int number = -1;
    int maxSpeed = 0;
    bool canChangeFrequency = false;
    int instructionSets = 0;
};

// A network share: its kind (a Corvane::NetworkShare::ShareType) and the URL its mount names.
struct LinuxShareData
{
    int type = 0;
    QUrl url;
};

// Everything known about one device, as plain values. A reader makes it from udev and sysfs,
// DMI, the mount table or the power service; the device's state keeps it and changes it only
// through its own functions. The parts after the common ones belong to the kinds named beside
// them and stay empty on the others.
struct LinuxDeviceRecord
{
    enum Kind {
        Computer,
        Drive,
        Volume,
        Disc,
        PowerSupply,
        Processor,
        Webcam,
        UsbDevice,
        Share,
    };

    bool offers(Corvane::DeviceInterface::Type type) const
    {
        return type > 0 && type < 32 && (types & (1u << type));
    }
    void addType(Corvane::DeviceInterface::Type type) { types |= 1u << type; }

    // The udev property or sysfs attribute key, or an empty string.
    QString value(const char *key) const { return properties.value(key); }
    bool flag(const char *key) const { return properties.bytes(key) == QByteArrayView("1"); }
    // An encrypted container as udev's probe tells one (LUKS, BitLocker, TrueCrypt, ...).
    bool isEncryptedContainer() const
    {
        return properties.bytes("ID_FS_USAGE") == QByteArrayView("crypto")
                || properties.bytes("ID_FS_TYPE") == QByteArrayView("crypto_LUKS");
    }

    QString udi;
    QString parentUdi;
    // Below /sys; empty for the computer, network shares and the power service's own batteries.
    QString devpath;
    QString sysname;
    QString devnode;
    Kind kind = Computer;
    quint32 types = 0;
    // The udev properties (upper case) and the sysfs attributes read (lower case); for the
    // computer its DMI values, for a share the fields of its mount.
    LinuxProperties properties;

    QString vendor;
    QString product;
    QString description;
    QString icon;
    bool hotpluggable = false;

    LinuxBlockData block;          // Drive, Volume, Disc
    LinuxAccessData access;        // whatever offers StorageAccess
    LinuxProcessorData processor;  // Processor
    MediaPlayerInfo player;        // a Drive or UsbDevice that is a media player
    LinuxShareData share;          // Share
    // PowerSupply: a battery's properties as the system's power service reports them, while it
    // does; empty when the sysfs attributes are the source.
    QVariantMap powerService;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
