// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXMANAGER_H
#define CORVANE_BACKENDS_LINUX_LINUXMANAGER_H

#include "linuxdevicereader.h"
#include "linuxdevicestore.h"
#include "linuxpaths.h"

#include <corvane/contracts/devicemanager.h>

struct udev;
struct udev_device;
struct udev_monitor;
class QSocketNotifier;

namespace Corvane {
namespace Backends {
namespace Linux {

class LinuxDiskRequests;
class LinuxMountTable;
class UPowerBatteries;

// This machine's devices, read through libudev and the mount table. Each manager owns its own
// udev context and monitor, so the managers of two threads share no libudev object. Hotplug
// arrives through the monitor's socket in the manager's thread; mounts through the mount
// table's notifications. The manager keeps its devices in a store and announces each change
// it makes there; a device's state announces the changes of its own values.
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
    // The scan of sysfs is done at construction; the power service's first reading may
    // still be on the way.
    bool isReady() const override;

    // The name of the uevent source listened to: "udev" or "kernel".
    QString monitorSource() const { return m_monitorSource; }
    // "udev" when a udev daemon answers on the control socket in udevRunDir (/run/udev), else
    // "kernel": without the daemon only the kernel's uevents are sent.
    static QString monitorSourceFor(const QString &udevRunDir);

    // Reads sysfs again and announces every difference as the uevents would have: done when
    // the monitor's socket overflowed and the kernel dropped events.
    void rescan();

    // The devices as they are now.
    const LinuxDeviceStore &devices() const { return m_devices; }
    // Adds the device of record below its parent, found among the devices, and announces it
    // when announce is true. The power service's batteries that the kernel does not list come
    // this way.
    void addDevice(const LinuxDeviceRecord &record, bool announce);
    // Removes udi and every device below it, the deepest first, announcing each.
    void removeDevice(const QString &udi);

    // The requests to the disk service, made at their first use: nothing reaches the system
    // bus for them until a device is mounted, unmounted, ejected or asked whether it can be
    // powered off.
    LinuxDiskRequests *disks();

private:
    using StatePointer = LinuxDeviceStore::StatePointer;

    void enumerate();
    // Starts reading the power service's batteries, once the first answers are given.
    void startPowerService();
    // The processors are read when they are first asked for: each one's uevent file, which
    // the kernel writes with every feature of the CPU, is the dearest part of sysfs to read,
    // and most first answers need none. They are stored without announcement, but for the one
    // at skippedSyspath, whose "add" uevent is being handled.
    void readProcessors(const char *skippedSyspath = nullptr);
    // The subsystems a scan reads: every one, the processors' once they were read.
    QList<const char *> scannedSubsystems() const;
    // The kept devices of a scan of subsystems in sysfs, discs included, without parents.
    QList<LinuxDeviceRecord> scan(const QList<const char *> &subsystems,
                                  const char *skippedSyspath = nullptr);

    void readMonitor();
    void handleEvent(udev_device *device);
    // Adds a device new to the store and the disc in its tray, both announced.
    void addWithDisc(const LinuxDeviceRecord &record);
    void refreshDevice(const StatePointer &existing, const LinuxDeviceRecord &fresh,
                       bool mediaChange, bool ejectRequest);
    void refreshDisc(const LinuxDeviceState &drive, bool mediaChange);

    void mountTableChanged();
    void applyMounts(LinuxDeviceState *state, bool announce);
    void updateContainer(const QString &containerUdi, bool announce);
    void updateShares(bool announce);

    LinuxPaths m_paths;
    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_monitorNotifier = nullptr;
    QString m_monitorSource;
    LinuxDeviceReader m_reader;
    LinuxMountTable *m_mounts = nullptr;
    LinuxDeviceStore m_devices;
    bool m_processorsRead = false;
    // The system's disk and power services, reached over the system bus without blocking.
    LinuxDiskRequests *m_disks = nullptr;
    UPowerBatteries *m_powerBatteries = nullptr;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
