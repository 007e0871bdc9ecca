// SPDX-License-Identifier: MIT
#include "linuxdevicestate.h"

#include <corvane/genericinterface.h>

namespace Corvane {
namespace Backends {
namespace Linux {

LinuxDeviceState::LinuxDeviceState(const LinuxDeviceRecord &record)
    : m_record(record)
{
    m_record.properties.squeeze();
}

LinuxDeviceState::~LinuxDeviceState() = default;

// Only writes the three fields and emits nothing. LinuxDeviceStore finds a stored state's index
// entries by the parent and container UDIs in its record, so for a stored state the call belongs
// between unlink() and link(), as resolveParent() does it.
void LinuxDeviceState::setParent(const QString &parentUdi, const QString &containerUdi,
                                 bool encrypted)
{
    m_record.parentUdi = parentUdi;
    m_record.access.containerUdi = containerUdi;
    m_record.access.encrypted = encrypted;
}

void LinuxDeviceState::refresh(const LinuxDeviceRecord &fresh)
{
    // Compared before the next line overwrites the old properties; afterwards there would be
    // nothing left to compare with.
    const QMap<QString, int> changes = differences(m_record.properties, fresh.properties);
    m_record.properties = fresh.properties;
    m_record.properties.squeeze();
    m_record.product = fresh.product;
    m_record.description = fresh.description;
    m_record.icon = fresh.icon;
    if (m_record.kind != LinuxDeviceRecord::Disc) {
        m_record.vendor = fresh.vendor;
        m_record.devnode = fresh.devnode;
        // The numbers are copied one by one, not the whole block, so that timeDetected keeps the
        // value of the first reading.
        m_record.block.major = fresh.block.major;
        m_record.block.minor = fresh.block.minor;
        m_record.block.fileSystemSource = fresh.block.fileSystemSource;
        m_record.processor = fresh.processor;
        m_record.player = fresh.player;
    }
    // Emitted last, so that a slot already finds the new record. Only differing properties count:
    // a reading that changes nothing but the icon or the description is taken over silently.
    if (!changes.isEmpty())
        Q_EMIT propertyChanged(changes);
}

void LinuxDeviceState::setMountPaths(const QStringList &mountPaths, bool announce)
{
    const bool accessible = !mountPaths.isEmpty();
    // Compared before the old value is overwritten. A volume that moves from one mount point to
    // another stays accessible, so its paths change without a signal.
    const bool changed = accessible != m_record.access.accessible;
    m_record.access.mountPoint = accessible ? mountPaths.constFirst() : QString();
    m_record.access.mountPaths = mountPaths;
    m_record.access.accessible = accessible;
    if (changed && announce)
        Q_EMIT accessibilityChanged(accessible, m_record.udi);
}

void LinuxDeviceState::setOpened(bool opened)
{
    m_record.access.opened = opened;
}

void LinuxDeviceState::pressEject()
{
    Q_EMIT ejectPressed(m_record.udi);
}

void LinuxDeviceState::setPowerService(const QVariantMap &properties)
{
    m_record.powerService = properties;
    Q_EMIT powerServiceChanged();
}

QMap<QString, int> LinuxDeviceState::differences(const LinuxProperties &before,
                                                 const LinuxProperties &after)
{
    // Both lists are in the order of their names, and equal names are the same pointer: one
    // walk through both finds every change.
    QMap<QString, int> changes;
    // For example, A=1 C=3 before and A=2 B=5 after: A has one name and two values, so it is
    // modified; B sorts before C, so it is added; then the new list is at its end and C is
    // removed. The walk relies on both lists being sorted by the byte order that compare() uses.
    auto old = before.cbegin();
    auto now = after.cbegin();
    while (old != before.cend() || now != after.cend()) {
        // The end of the new list is tested first, because now must not be read there; the loop's
        // condition then guarantees that old still has an entry.
        if (now == after.cend()
            || (old != before.cend()
                && QByteArrayView(old.name()->bytes()).compare(now.name()->bytes()) < 0)) {
            changes.insert(old.key(), Corvane::GenericInterface::PropertyRemoved);
            ++old;
        } else if (old == before.cend() || old.name() != now.name()) {
            // Here the old list is at its end or its name sorts later, so the new name has no
            // partner in it.
            changes.insert(now.key(), Corvane::GenericInterface::PropertyAdded);
            ++now;
        } else {
            if (old.bytes() != now.bytes())
                changes.insert(now.key(), Corvane::GenericInterface::PropertyModified);
            ++old;
            ++now;
        }
    }
    return changes;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
