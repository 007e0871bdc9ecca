// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_UPOWERBATTERIES_H
#define CORVANE_BACKENDS_LINUX_UPOWERBATTERIES_H

#include "linuxbatteryreading.h"
#include "linuxdevicerecord.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSharedPointer>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

namespace Corvane {
namespace Backends {
namespace Linux {

class LinuxDeviceState;
class LinuxManager;
class UPowerClient;

// The batteries of the system's power service, joined to the manager's devices. While the
// service owns its name, a battery the kernel also lists (the service's NativePath names its
// power_supply device) keeps its sysfs UDI and is read from the service instead; a battery
// the service alone knows (a wireless peripheral's) becomes a device of its own,
// <root>/upower/<last element of the service's object path>, below the computer. When the
// service leaves, the kernel's batteries go back to their sysfs reading and the others are
// removed. The devices are read through the manager's devices() and changed through its
// addDevice() and removeDevice() and the states' setPowerService().
class UPowerBatteries : public QObject
{
    Q_OBJECT
public:
    UPowerBatteries(LinuxManager *manager,
                    const QDBusConnection &bus = QDBusConnection::systemBus());
    ~UPowerBatteries() override;

    // A battery the kernel added after the service listed it is read from the service too.
    void adopt(const QSharedPointer<LinuxDeviceState> &state);

    // Whether the service's first reading is over and its batteries are joined and announced.
    bool isReady() const;

    // One reading of a battery from the service's properties.
    static LinuxBatteryReading reading(const QVariantMap &properties);

Q_SIGNALS:
    // isReady() turned true.
    void ready();

private:
    void activeChanged(bool active);
    void attach(const QString &path, bool announce);
    void detach(const QString &path);
    void propertiesChanged(const QString &path);
    QSharedPointer<LinuxDeviceState> kernelBattery(const QString &nativePath) const;
    // The device of a battery that the service alone knows, <root>/upower/<name>.
    LinuxDeviceRecord ownBattery(const QString &path, const QVariantMap &properties) const;

    LinuxManager *m_manager;
    UPowerClient *m_client;
    QHash<QString, QString> m_udis;   // the service's object path -> UDI
    QHash<QString, bool> m_own;       // UDI -> whether this class made the device
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
