// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXDEVICESTORE_H
#define CORVANE_BACKENDS_LINUX_LINUXDEVICESTORE_H

#include "linuxdevicestate.h"

#include <QtCore/QHash>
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
//
// Beside the map it keeps an index of the devices below each parent UDI and a count of the
// clear sides opened from each container, so that listing a device's children, finding what
// goes with it and answering whether a container is open cost what the answer holds, not what
// the machine holds.
class LinuxDeviceStore
{
public:
    using StatePointer = QSharedPointer<LinuxDeviceState>;
    using const_iterator = QMap<QString, StatePointer>::const_iterator;

    explicit LinuxDeviceStore(const QString &rootUdi);

    StatePointer find(const QString &udi) const { return m_devices.value(udi); }
    bool contains(const QString &udi) const { return m_devices.contains(udi); }
    qsizetype size() const { return m_devices.size(); }
    QStringList udis() const { return m_devices.keys(); }
    const_iterator begin() const { return m_devices.cbegin(); }
    const_iterator end() const { return m_devices.cend(); }

    // Stores state, replacing a device of the same UDI, under the parent it names.
    void insert(const StatePointer &state);
    // Takes the device out; devices below it stay listed under its UDI until they go too.
    StatePointer take(const QString &udi);

    // Gives state its parent among the stored devices: the clear side of an encrypted
    // container goes below the container, a device-mapper or RAID device built on one stored
    // device (a logical volume on its physical volume) below that device, a sysfs device below
    // its nearest stored ancestor, a disc below its drive, everything else below the computer.
    // It also tells whether the device's data passes through an encrypted container. A stored
    // state moves in the index.
    void resolveParent(LinuxDeviceState *state);
    // The devices whose parent is parentUdi, in UDI order.
    QList<StatePointer> childrenOf(const QString &parentUdi) const;
    // udi and every stored device below it, deepest first, devices of one depth in UDI order:
    // the order of their removal.
    QStringList subtree(const QString &udi) const;
    // Whether a stored device was opened from the encrypted container containerUdi.
    bool isOpened(const QString &containerUdi) const { return m_openedFrom.contains(containerUdi); }

private:
    // The encrypted container of a clear side (DM_UUID CRYPT-...): the container whose UUID
    // the DM_UUID names, else the one device the clear side is built on; none for others.
    StatePointer containerOf(const LinuxDeviceRecord &record) const;
    // The stored devices that a device-mapper or RAID device is built on (its sysfs slaves).
    QList<StatePointer> slavesOf(const LinuxDeviceRecord &record) const;
    // Whether the data of record passes through an encrypted container: it is one, a clear
    // side, or built on devices that all do.
    bool isOnEncryption(const LinuxDeviceRecord &record, int depth = 0) const;
    // Adds state to, or removes it from, the index of its parent and its container.
    void link(const StatePointer &state);
    void unlink(const LinuxDeviceState *state);

    QString m_rootUdi;
    QMap<QString, StatePointer> m_devices;
    // Parent UDI -> the stored devices that name it, sorted by UDI.
    QHash<QString, QList<StatePointer>> m_children;
    // Container UDI -> how many stored clear sides were opened from it.
    QHash<QString, int> m_openedFrom;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
