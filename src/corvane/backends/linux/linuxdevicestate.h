// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXDEVICESTATE_H
#define CORVANE_BACKENDS_LINUX_LINUXDEVICESTATE_H

#include "linuxdevicerecord.h"

#include <QtCore/QMap>
#include <QtCore/QObject>

namespace Corvane {
namespace Backends {
namespace Linux {

// The live state of one device of the manager: its record, changed only by the functions
// below, each of which announces its own change. Every device object made for the UDI shares
// it, so a change is read and announced once.
class LinuxDeviceState : public QObject
{
    Q_OBJECT
public:
    explicit LinuxDeviceState(const LinuxDeviceRecord &record);
    ~LinuxDeviceState() override;

    const LinuxDeviceRecord &record() const { return m_record; }
    const QString &udi() const { return m_record.udi; }
    LinuxDeviceRecord::Kind kind() const { return m_record.kind; }
    bool offers(Corvane::DeviceInterface::Type type) const { return m_record.offers(type); }
    QString value(const char *key) const { return m_record.value(key); }

    // Where the device sits in the tree, and whether its data passes through an encrypted
    // container: set before the device is announced.
    void setParent(const QString &parentUdi, const QString &containerUdi, bool encrypted);
    // Takes what a new reading of the device says and emits propertyChanged with the
    // properties that differ. The device's place, its mounts and the power service's values
    // stay; so do a disc's numbers and vendor, which come from its drive when it is inserted.
    void refresh(const LinuxDeviceRecord &fresh);
    // The device's mounts, its own path first (LinuxMountTable::mountPaths()), empty when it
    // has none; accessibilityChanged is emitted when the device becomes accessible or stops
    // being so, if announce is true.
    void setMountPaths(const QStringList &mountPaths, bool announce);
    // An encrypted container is opened (unlocked) while a clear side of it exists. It is never
    // accessible itself: its clear side is the volume that gets mounted.
    void setOpened(bool opened);
    // The drive's eject button was pressed.
    void pressEject();
    // The power service's properties of this battery, empty once the service stopped reading it.
    void setPowerService(const QVariantMap &properties);

    // The properties added, modified and removed from before to after, in the codes of
    // GenericInterface's change map.
    static QMap<QString, int> differences(const LinuxProperties &before,
                                          const LinuxProperties &after);

Q_SIGNALS:
    void propertyChanged(const QMap<QString, int> &changes);
    void conditionRaised(const QString &condition, const QString &reason);
    void accessibilityChanged(bool accessible, const QString &udi);
    void ejectPressed(const QString &udi);
    // The power service started or stopped reading this battery, or changed its properties.
    void powerServiceChanged();

private:
    LinuxDeviceRecord m_record;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
