// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXMANAGER_H
#define CORVANE_BACKENDS_LINUX_LINUXMANAGER_H

#include "cpuinfoparser.h"
#include "linuxdevicestate.h"
#include "linuxpaths.h"

#include <corvane/ifaces/devicemanager.h>

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QSharedPointer>

struct udev;
struct udev_device;
struct udev_monitor;
class QSocketNotifier;

namespace Corvane {
namespace Backends {
namespace Linux {

class LinuxMountTable;
class UDisksClient;
class UPowerBatteries;

// This machine's devices, read through libudev and the mount table. Each manager owns its own
// udev context and monitor, so the managers of two threads share no libudev object. Hotplug
// arrives through the monitor's socket in the manager's thread; mounts through the mount
// table's notifications.
class LinuxManager : public Corvane::Ifaces::DeviceManager
{
    Q_OBJECT
public:
    explicit LinuxManager(QObject *parent = nullptr);
    ~LinuxManager() override;

    // Whether libudev can be used here: a context can be made and sysfs is there.
    static bool isAvailable();

    QString udiRoot() const override;
    QSet<Corvane::DeviceInterface::Type> interfaceTypes() const override;
    QStringList allUdis() override;
    QStringList udisOfType(const QString &parentUdi, Corvane::DeviceInterface::Type type) override;
    QObject *makeDevice(const QString &udi) override;

    // The name of the uevent source listened to: "udev" or "kernel".
    QString monitorSource() const { return m_monitorSource; }

    // Reads sysfs again and announces every difference as the uevents would have: done when
    // the monitor's socket overflowed and the kernel dropped events.
    void rescan();

private:
    using StatePointer = QSharedPointer<LinuxDeviceState>;

    void enumerate();
    // The kept devices of a scan of sysfs, discs included, without parents.
    QList<StatePointer> scan();
    StatePointer readDevice(udev_device *device);
    StatePointer makeDisc(const LinuxDeviceState &drive) const;
    StatePointer makeComputer() const;
    void readProcessor(LinuxDeviceState *state) const;
    void readMediaPlayer(LinuxDeviceState *state);
    void resolveParent(LinuxDeviceState *state) const;

    void readMonitor();
    void handleEvent(udev_device *device);
    void refreshDevice(const StatePointer &existing, const StatePointer &fresh, bool mediaChange,
                       bool ejectRequest);
    void addDevice(const StatePointer &state, bool announce);
    void removeTree(const QString &udi);
    static QMap<QString, int> differences(const QMap<QString, QString> &before,
                                          const QMap<QString, QString> &after);

    void mountTableChanged();
    void applyMounts(LinuxDeviceState *state, bool announce);
    void updateContainer(const QString &containerUdi, bool announce);
    void updateShares(bool announce);

    friend class UPowerBatteries;

    LinuxPaths m_paths;
    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_monitorNotifier = nullptr;
    QString m_monitorSource;
    LinuxMountTable *m_mounts = nullptr;
    QList<CpuInfoEntry> m_cpuInfo;
    QHash<QString, MediaPlayerInfo> m_playerInfo;
    // Sorted by UDI, so that a parent comes before its children.
    QMap<QString, StatePointer> m_devices;
    // The system's disk and power services, reached over the system bus without blocking.
    UDisksClient *m_disks = nullptr;
    UPowerBatteries *m_powerBatteries = nullptr;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
