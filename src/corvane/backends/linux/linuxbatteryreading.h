// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXBATTERYREADING_H
#define CORVANE_BACKENDS_LINUX_LINUXBATTERYREADING_H

#include <corvane/interfaces/battery.h>

#include <QtCore/QMap>
#include <QtCore/QString>

namespace Corvane {
namespace Backends {
namespace Linux {

// One reading of every value a battery answers. The battery object compares two readings to
// know which change signals to emit, whatever source the readings come from.
struct LinuxBatteryReading
{
    bool present = false;
    Corvane::Battery::BatteryType type = Corvane::Battery::UnknownBattery;
    int chargePercent = 0;
    int capacity = 100;
    bool rechargeable = false;
    bool powerSupply = true;
    Corvane::Battery::ChargeState chargeState = Corvane::Battery::NoCharge;
    qlonglong timeToEmpty = 0;
    qlonglong timeToFull = 0;
    Corvane::Battery::Technology technology = Corvane::Battery::UnknownTechnology;
    double energy = 0;
    double energyFull = 0;
    double energyFullDesign = 0;
    double energyRate = 0;
    double voltage = 0;
    double temperature = 0;
    QString serial;
    qlonglong remainingTime = 0;

    // A reading of a power_supply device's sysfs attributes (micro-units as the kernel writes
    // them). Values the driver leaves out are computed where the others allow it: energy from
    // charge and voltage, the percentage from energy, the times from energy and rate.
    static LinuxBatteryReading fromSysfs(const QMap<QString, QString> &attributes);
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
