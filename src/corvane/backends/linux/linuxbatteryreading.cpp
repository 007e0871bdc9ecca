// SPDX-License-Identifier: MIT
#include "linuxbatteryreading.h"

#include <array>
#include <cmath>

namespace Corvane {
namespace Backends {
namespace Linux {

using Bat = Corvane::Battery;

namespace {

// A non-negative attribute number, or -1 when absent, not a number or negative.
qlonglong attribute(const QMap<QString, QString> &attributes, const char *key)
{
    // Absence has to stay apart from 0: energyOf(), for one, accepts 0 as a value and turns to
    // another attribute only on a negative result.
    const auto found = attributes.constFind(QLatin1String(key));
    if (found == attributes.cend())
        return -1;
    bool ok = false;
    const qlonglong value = found.value().trimmed().toLongLong(&ok);
    return ok && value >= 0 ? value : -1;
}

QString text(const QMap<QString, QString> &attributes, const char *key)
{
    // An absent attribute gives an empty string, which matches none of the names compared below.
    return attributes.value(QLatin1String(key)).trimmed();
}

int clampPercent(double percent)
{
    // NaN has to be caught first: it would fail both range comparisons and reach lround(), which
    // has no useful result for it.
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
    // For example, 2.5 hours give 9000 seconds.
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

// The voltage that turns charges into energies: the design voltage (maximum, else minimum),
// else the present one, in uV; 0 when the driver gives none. One voltage serves every value,
// so that the energies and the rate agree with each other.
qlonglong conversionVoltage(const QMap<QString, QString> &attributes)
{
    for (const char *key : {"voltage_max_design", "voltage_min_design", "voltage_now"}) {
        const qlonglong voltage = attribute(attributes, key);
        if (voltage > 0)
            return voltage;
    }
    return 0;
}

// The voltage, the energies in Wh and the rate in W.
void readEnergy(const QMap<QString, QString> &attributes, LinuxBatteryReading *reading)
{
    const qlonglong voltageNow = attribute(attributes, "voltage_now");
    const qlonglong voltage = conversionVoltage(attributes);
    if (voltageNow > 0)
        reading->voltage = double(voltageNow) / 1e6;

    // The energy_* (uWh) or power_now (uW) attribute, else its charge_* (uAh) or current_now
    // (uA) counterpart times the voltage.
    const auto wattsOf = [&](const char *energyKey, const char *chargeKey) {
        const qlonglong energy = attribute(attributes, energyKey);
        if (energy >= 0)
            return double(energy) / 1e6;
        const qlonglong charge = attribute(attributes, chargeKey);
        if (charge >= 0 && voltage > 0)
            return double(charge) / 1e6 * double(voltage) / 1e6;
        return 0.0;
    };
    reading->energy = wattsOf("energy_now", "charge_now");
    reading->energyFull = wattsOf("energy_full", "charge_full");
    reading->energyFullDesign = wattsOf("energy_full_design", "charge_full_design");
    reading->energyRate = wattsOf("power_now", "current_now");
}

// What is left and what fits in, over the rate, in hours: in the units the driver gives, where
// it gives the amount and the rate in one kind (energy over power, charge over current, which
// needs no voltage), else in the converted energies.
struct ChargeAmounts
{
    double now = -1;
    double full = -1;
    double rate = -1;
};

ChargeAmounts amountsOf(const QMap<QString, QString> &attributes,
                        const LinuxBatteryReading &reading)
{
    for (const auto &keys : {std::array<const char *, 3>{"energy_now", "energy_full", "power_now"},
                             std::array<const char *, 3>{"charge_now", "charge_full", "current_now"}}) {
        const qlonglong now = attribute(attributes, keys[0]);
        const qlonglong rate = attribute(attributes, keys[2]);
        if (now >= 0 && rate >= 0)
            return {double(now), double(attribute(attributes, keys[1])), double(rate)};
    }
    return {reading.energy, reading.energyFull > 0 ? reading.energyFull : -1, reading.energyRate};
}

// The percentages and times: the driver's own, else computed from the amounts and the rate.
void readCharge(const QMap<QString, QString> &attributes, LinuxBatteryReading *reading)
{
    const qlonglong capacity = attribute(attributes, "capacity");
    if (capacity >= 0)
        reading->chargePercent = clampPercent(double(capacity));
    else if (reading->energyFull > 0)
        reading->chargePercent = clampPercent(reading->energy / reading->energyFull * 100);
    if (reading->energyFull > 0 && reading->energyFullDesign > 0)
        reading->capacity = clampPercent(reading->energyFull / reading->energyFullDesign * 100);

    const ChargeAmounts amounts = amountsOf(attributes, *reading);
    const qlonglong timeToEmpty = attribute(attributes, "time_to_empty_now");
    const qlonglong timeToFull = attribute(attributes, "time_to_full_now");
    if (timeToEmpty >= 0)
        reading->timeToEmpty = timeToEmpty;
    else if (reading->chargeState == Bat::Discharging && amounts.now >= 0 && amounts.rate > 0)
        reading->timeToEmpty = hoursToSeconds(amounts.now / amounts.rate);
    if (timeToFull >= 0)
        reading->timeToFull = timeToFull;
    else if (reading->chargeState == Bat::Charging && amounts.full >= 0 && amounts.rate > 0)
        reading->timeToFull = hoursToSeconds((amounts.full - amounts.now) / amounts.rate);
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
