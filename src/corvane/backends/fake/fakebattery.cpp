// SPDX-License-Identifier: MIT
#include "fakebattery.h"

#include "fakedevice.h"

#include <limits>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {



// The text the machine file uses for state; empty for a value without one.
QString chargeStateName(Corvane::Battery::ChargeState state)
{
    // The names come from the same key rule that describes "chargeState", so no second table has
    // to be kept in step.
    for (const KeyName &name : *keyRule(Key::ChargeState).names) {
        if (name.value == state)
            return QLatin1String(name.text);
    }
    return QStringLiteral("");
}

// current * 100 / full, truncated toward zero. The product is taken in 64 bits, so it cannot
// overflow; a quotient outside the int range (only possible with a current level far above
// the full level) saturates at the nearest int bound.
int percentOf(int current, int full)
{
    // A missing, zero or negative full level reports 0 percent and keeps the division below away
    // from zero.
    if (full < 1)
        return 0;
    // With current 50 and full 60 this is 5000 / 60, so 83. Widening current first makes the whole
    // product 64-bit; widening the result would come too late.
    const qint64 percent = qint64(current) * 100 / full;
    if (percent > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (percent < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(percent);
}

} // namespace

FakeBattery::FakeBattery(FakeDevice *device)
    : FakeDeviceInterface(device)
{
}

FakeBattery::~FakeBattery() = default;

bool FakeBattery::isPresent() const
{
    return readBool(Key::BatteryPresent);
}

Corvane::Battery::BatteryType FakeBattery::type() const
{
    return readName<Corvane::Battery::BatteryType>(Key::BatteryType);
}

int FakeBattery::chargePercent() const
{
    // The percentage is not stored anywhere: it is worked out from the two levels at each call, so
    // a change of either one shows at the next read.
    return percentOf(readInt(Key::CurrentLevel),
                     readInt(Key::LastFullLevel));
}

int FakeBattery::capacity() const
{
    return readInt(Key::BatteryCapacity);
}

bool FakeBattery::isRechargeable() const
{
    return readBool(Key::Rechargeable);
}

bool FakeBattery::isPowerSupply() const
{
    return readBool(Key::PowerSupply);
}

Corvane::Battery::ChargeState FakeBattery::chargeState() const
{
    return readName<Corvane::Battery::ChargeState>(Key::ChargeState);
}

qlonglong FakeBattery::timeToEmpty() const
{
    return readLongLong(Key::TimeToEmpty);
}

qlonglong FakeBattery::timeToFull() const
{
    return readLongLong(Key::TimeToFull);
}

void FakeBattery::setChargeState(Corvane::Battery::ChargeState newState)
{
    // The property is written before the signal, so a slot that calls chargeState() in response
    // reads the updated property. A state without a name is stored as empty text, while the signal
    // still carries its number.
    hostDevice()->setProperty(keyText(Key::ChargeState), chargeStateName(newState));
    const QString udi = hostDevice()->udi();
    Q_EMIT chargeStateChanged(newState, udi);
}

void FakeBattery::setChargeLevel(int newLevel)
{
    hostDevice()->setProperty(keyText(Key::CurrentLevel), newLevel);
    // Recomputed from the stored properties after the write, so the signal carries a percentage
    // and not the level: level 60 with a last full level of 80 announces 75. It is emitted even
    // when the percentage stays the same.
    const int percent = chargePercent();
    const QString udi = hostDevice()->udi();
    Q_EMIT chargePercentChanged(percent, udi);
}

Corvane::Battery::Technology FakeBattery::technology() const
{
    // Unlike the type and the charge state, the technology is kept as the enum's number, not as a
    // name, and is cast without a range check.
    return Corvane::Battery::Technology(readInt(Key::Technology));
}

double FakeBattery::energy() const
{
    return readDouble(Key::Energy);
}

double FakeBattery::energyFull() const
{
    return readDouble(Key::EnergyFull);
}

double FakeBattery::energyFullDesign() const
{
    return readDouble(Key::EnergyFullDesign);
}

double FakeBattery::energyRate() const
{
    return readDouble(Key::EnergyRate);
}

double FakeBattery::voltage() const
{
    return readDouble(Key::Voltage);
}

double FakeBattery::temperature() const
{
    return readDouble(Key::Temperature);
}

QString FakeBattery::serial() const
{
    return readString(Key::BatterySerial);
}

qlonglong FakeBattery::remainingTime() const
{
    return readLongLong(Key::RemainingTime);
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
