// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXDEVICESTATE_H
#define CORVANE_BACKENDS_LINUX_LINUXDEVICESTATE_H

#include "mediaplayerinfo.h"

#include <corvane/deviceinterface.h>

#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

namespace Corvane {
namespace Backends {
namespace Linux {

// Everything the backend knows about one device, read once from udev, sysfs and the mount
// table and refreshed by the manager on each uevent or mount change. Every device object made
// for the UDI shares it, so a change is read and announced once.
class UDisksClient;

class LinuxDeviceState : public QObject
{
    Q_OBJECT
public:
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

    LinuxDeviceState() = default;
    ~LinuxDeviceState() override;

    bool offers(Corvane::DeviceInterface::Type type) const
    {
        return type > 0 && type < 32 && (types & (1u << type));
    }
    void addType(Corvane::DeviceInterface::Type type) { types |= 1u << type; }

    // The udev property or sysfs attribute key, or an empty string.
    QString value(const char *key) const { return values.value(QLatin1String(key)); }
    bool flag(const char *key) const { return values.value(QLatin1String(key)) == QLatin1String("1"); }

    QString udi;
    QString parentUdi;
    // Below /sys; empty for the computer and network shares.
    QString devpath;
    QString sysname;
    QString devnode;
    Kind kind = Computer;
    quint32 types = 0;
    // The udev properties (upper case) and the sysfs attributes read (lower case).
    QMap<QString, QString> values;

    QString vendor;
    QString product;
    QString description;
    QString icon;

    int major = 0;
    int minor = 0;
    bool hotpluggable = false;
    QDateTime timeDetected;

    // Storage access: the mount state, and for a clear-text volume its container.
    QString containerUdi;
    bool accessible = false;
    QString mountPoint;

    int cpuNumber = -1;
    int maxSpeed = 0;
    bool canChangeFrequency = false;
    int instructionSets = 0;

    MediaPlayerInfo player;

    int shareType = 0;
    QUrl shareUrl;

    // The manager's client of the system's disk service, which mounts, unmounts and ejects.
    QPointer<UDisksClient> disks;
    // A battery's properties as the system's power service reports them, while it does; empty
    // when the sysfs attributes are the source.
    QVariantMap powerService;

Q_SIGNALS:
    void propertyChanged(const QMap<QString, int> &changes);
    void conditionRaised(const QString &condition, const QString &reason);
    void accessibilityChanged(bool accessible, const QString &udi);
    void ejectPressed(const QString &udi);
    // The power service started or stopped reading this battery, or changed its properties.
    void powerServiceChanged();
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
