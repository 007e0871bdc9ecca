// SPDX-License-Identifier: MIT
#include "linuxbatteryreading.h"

#include <cmath>

namespace Corvane {
namespace Backends {
namespace Linux {

using Bat = Corvane::Battery;

namespace {

// A non-negative attribute number, or -1 when absent, not a number or negative.
qlonglong attribute(const QMap<QString, QString> &attributes, const char *key)
{
    const auto found = attributes.constFind(QLatin1String(key));
    if (found == attributes.cend())
        return -1;
    bool ok = false;
    const qlonglong value = found.value().trimmed().toLongLong(&ok);
    return ok && value >= 0 ? value : -1;
}

QString text(const QMap<QString, QString> &attributes, const char *key)
{
    return attributes.value(QLatin1String(key)).trimmed();
}

int clampPercent(double percent)
{
    if (!std::isfinite(percent) || percent <= 0)
        return 0;
    if (percent >= 100)
        return 100;
    return int(std::lround(percent));
}

qlonglong hoursToSeconds(double hours)
{
    // Beyond ten years the estimate means nothing.
    if (!std::isfinite(hours) || hours <= 0 || hours > 24.0 * 3650)
        return 0;
    return qlonglong(std::llround(hours * 3600));
}

// What kind of battery it is and what it is doing: type, presence, status, chemistry.
void readKind(const QMap<QString, QString> &attributes, LinuxBatteryReading *reading)
{
    const QString supplyType = text(attributes, "type");
    const bool peripheral = text(attributes, "scope") == QLatin1String("Device");
    reading->present = attribute(attributes, "present") != 0;
    if (supplyType == QLatin1String("UPS"))
        reading->type = Bat::UpsBattery;
    else if (!peripheral)
        reading->type = Bat::PrimaryBattery;
    reading->rechargeable = true;
    reading->powerSupply = !peripheral;

    static const struct {
        const char *text;
        Bat::ChargeState state;
    } states[] = {
        {"Charging", Bat::Charging},
        {"Discharging", Bat::Discharging},
        {"Full", Bat::FullyCharged},
    };
    const QString status = text(attributes, "status");
    for (const auto &entry : states) {
        if (status == QLatin1String(entry.text))
            reading->chargeState = entry.state;
    }

    static const struct {
        const char *text;
        Bat::Technology technology;
    } technologies[] = {
        {"Li-ion", Bat::LithiumIon},   {"Li-poly", Bat::LithiumPolymer},
        {"LiFe", Bat::LithiumIronPhosphate}, {"NiCd", Bat::NickelCadmium},
        {"NiMH", Bat::NickelMetalHydride}, {"Pb", Bat::LeadAcid},
    };
    const QString technology = text(attributes, "technology");
    for (const auto &entry : technologies) {
        if (technology == QLatin1String(entry.text))
            reading->technology = entry.technology;
    }
}

// The voltage, the energies in Wh and the rate in W.
void readEnergy(const QMap<QString, QString> &attributes, LinuxBatteryReading *reading)
{
    const qlonglong voltageNow = attribute(attributes, "voltage_now");
    qlonglong voltageDesign = attribute(attributes, "voltage_min_design");
    if (voltageDesign <= 0)
        voltageDesign = voltageNow;
    if (voltageNow > 0)
        reading->voltage = double(voltageNow) / 1e6;

    // The energy_* attributes (uWh), else charge_* (uAh) times the voltage.
    const auto energyOf = [&](const char *energyKey, const char *chargeKey) {
        const qlonglong energy = attribute(attributes, energyKey);
        if (energy >= 0)
            return double(energy) / 1e6;
        const qlonglong charge = attribute(attributes, chargeKey);
        if (charge >= 0 && voltageDesign > 0)
            return double(charge) / 1e6 * double(voltageDesign) / 1e6;
        return 0.0;
    };
    reading->energy = energyOf("energy_now", "charge_now");
    reading->energyFull = energyOf("energy_full", "charge_full");
    reading->energyFullDesign = energyOf("energy_full_design", "charge_full_design");

    const qlonglong power = attribute(attributes, "power_now");
    const qlonglong current = attribute(attributes, "current_now");
    if (power >= 0)
        reading->energyRate = double(power) / 1e6;
    else if (current >= 0 && voltageNow > 0)
        reading->energyRate = double(current) / 1e6 * double(voltageNow) / 1e6;
}

// The percentages and times: the driver's own, else computed from the energies and the rate.
void readCharge(const QMap<QString, QString> &attributes, LinuxBatteryReading *reading)
{
    const qlonglong capacity = attribute(attributes, "capacity");
    if (capacity >= 0)
        reading->chargePercent = clampPercent(double(capacity));
    else if (reading->energyFull > 0)
        reading->chargePercent = clampPercent(reading->energy / reading->energyFull * 100);
    if (reading->energyFull > 0 && reading->energyFullDesign > 0)
        reading->capacity = clampPercent(reading->energyFull / reading->energyFullDesign * 100);

    const qlonglong timeToEmpty = attribute(attributes, "time_to_empty_now");
    const qlonglong timeToFull = attribute(attributes, "time_to_full_now");
    if (timeToEmpty >= 0)
        reading->timeToEmpty = timeToEmpty;
    else if (reading->chargeState == Bat::Discharging && reading->energyRate > 0)
        reading->timeToEmpty = hoursToSeconds(reading->energy / reading->energyRate);
    if (timeToFull >= 0)
        reading->timeToFull = timeToFull;
    else if (reading->chargeState == Bat::Charging && reading->energyRate > 0)
        reading->timeToFull =
                hoursToSeconds((reading->energyFull - reading->energy) / reading->energyRate);
    reading->remainingTime =
            reading->chargeState == Bat::Discharging ? reading->timeToEmpty : 0;
}

} // namespace

LinuxBatteryReading LinuxBatteryReading::fromSysfs(const QMap<QString, QString> &attributes)
{
    LinuxBatteryReading reading;
    readKind(attributes, &reading);
    readEnergy(attributes, &reading);
    readCharge(attributes, &reading);
    // The kernel writes the temperature in tenths of a degree; it may be below zero.
    bool temperatureOk = false;
    const int temperature = text(attributes, "temp").toInt(&temperatureOk);
    if (temperatureOk)
        reading.temperature = temperature / 10.0;
    reading.serial = text(attributes, "serial_number");
    return reading;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
