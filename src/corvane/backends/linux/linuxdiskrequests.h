// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXDISKREQUESTS_H
#define CORVANE_BACKENDS_LINUX_LINUXDISKREQUESTS_H

#include "linuxdevicestore.h"
#include "udisksclient.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace Corvane {
namespace Ifaces {
class DeviceManager;
}
namespace Backends {
namespace Linux {

class LinuxMountTable;

// The disk service's requests for the manager's devices, each ending in one call of its
// callback with the service's answer, unless the context object is gone by then. A request
// that succeeded ends only once the devices show its outcome: a mount once the volume's mount
// point is known, an unmount once the volume is not accessible, an eject once nothing below
// the drive is. The service answers once its work is done, but the manager learns of mounts
// from the mount table and of containers from udev, each with its own notification: the
// table is read again as the answer comes, and a device that has not followed within
// settleTime takes the service's word (the mount point of its answer, or not accessible).
class LinuxDiskRequests : public QObject
{
    Q_OBJECT
public:
    using Callback = UDisksClient::Callback;

    // Answers the requests through a client of the disk service on bus, for the devices of
    // manager, which announces their removals and whose mount table is mounts.
    LinuxDiskRequests(const QDBusConnection &bus, LinuxMountTable *mounts,
                      const LinuxDeviceStore &devices, Corvane::Ifaces::DeviceManager *manager);
    ~LinuxDiskRequests() override;

    // How long the devices may take to show an outcome, in milliseconds.
    static constexpr int settleTime = 3000;

    void setup(const LinuxDeviceState &volume, QObject *context, Callback done);
    void teardown(const LinuxDeviceState &volume, QObject *context, Callback done);
    // Unmounts what the drive holds and ejects its medium.
    void eject(const LinuxDeviceState &drive, QObject *context, Callback done);
    // Unmounts and locks what the drive holds, then powers it off (or ejects its medium).
    void safelyRemove(const LinuxDeviceState &drive, QObject *context, Callback done);
    // Whether the service can power off the drive of deviceFile; *known is false while the
    // service has not told.
    bool canPowerOff(const QString &deviceFile, bool *known) const;

private:
    struct Wait;

    // The answer of a request for the devices udis: done at once for an error, else once each
    // of them that is still known shows accessible (with a mount point) or not, as asked.
    Callback whenShown(const QStringList &udis, bool accessible, QObject *context, Callback done);
    bool isShown(const Wait &wait) const;
    // Ends each wait whose devices show its outcome.
    void recheck();
    // Ends wait, giving the devices that have not followed the service's word first if settle.
    void finish(Wait *wait, bool settle);

    UDisksClient *m_client;
    LinuxMountTable *m_mounts;
    const LinuxDeviceStore &m_devices;
    QList<Wait *> m_waits;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
