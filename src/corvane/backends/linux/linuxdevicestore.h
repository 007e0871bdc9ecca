// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXDEVICESTORE_H
#define CORVANE_BACKENDS_LINUX_LINUXDEVICESTORE_H

#include "linuxdevicestate.h"

#include <QtCore/QMap>
#include <QtCore/QSharedPointer>
#include <QtCore/QStringList>

namespace Corvane {
namespace Backends {
namespace Linux {

// The devices of one manager by UDI, and the relations between them: the parent a device
// gets, the devices below one, the clear sides of an encrypted container. Kept sorted by UDI,
// so that iterating gives a parent before its children. It announces nothing: the manager
// does, after it changed the store.
class LinuxDeviceStore
{
public:
    using StatePointer = QSharedPointer<LinuxDeviceState>;
    using const_iterator = QMap<QString, StatePointer>::const_iterator;

    explicit LinuxDeviceStore(const QString &rootUdi);

    StatePointer find(const QString &udi) const { return m_devices.value(udi); }
    bool contains(const QString &udi) const { return m_devices.contains(udi); }
    QStringList udis() const { return m_devices.keys(); }
    const_iterator begin() const { return m_devices.cbegin(); }
    const_iterator end() const { return m_devices.cend(); }

    void insert(const StatePointer &state);
    StatePointer take(const QString &udi);

    // Gives state its parent among the stored devices: the clear side of an encrypted
    // container goes below the container, a device-mapper or RAID device built on one stored
    // device (a logical volume on its physical volume) below that device, a sysfs device below
    // its nearest stored ancestor, a disc below its drive, everything else below the computer.
    // It also tells whether the device's data passes through an encrypted container.
    void resolveParent(LinuxDeviceState *state) const;
    // The devices whose parent is parentUdi, in UDI order.
    QList<StatePointer> childrenOf(const QString &parentUdi) const;
    // udi and every stored device below it, deepest first: the order of their removal.
    QStringList subtree(const QString &udi) const;
    // Whether a stored device was opened from the encrypted container containerUdi.
    bool isOpened(const QString &containerUdi) const;

private:
    // The encrypted container of a clear side (DM_UUID CRYPT-...): the container whose UUID
    // the DM_UUID names, else the one device the clear side is built on; none for others.
    StatePointer containerOf(const LinuxDeviceRecord &record) const;
    // The stored devices that a device-mapper or RAID device is built on (its sysfs slaves).
    QList<StatePointer> slavesOf(const LinuxDeviceRecord &record) const;
    // Whether the data of record passes through an encrypted container: it is one, a clear
    // side, or built on devices that all do.
    bool isOnEncryption(const LinuxDeviceRecord &record, int depth = 0) const;

    QString m_rootUdi;
    QMap<QString, StatePointer> m_devices;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
