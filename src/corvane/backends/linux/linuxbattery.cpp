// SPDX-License-Identifier: MIT
#include "linuxbattery.h"

#include "upowerbatteries.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Keeps a cached battery reading and turns device changes into per-value signals. A property
// change or a switch of power service makes read() build a whole new reading, which update()
// compares with the cached one, and the getters return from that cache. The first reading is taken
// in the constructor without any signal, so listeners get the starting values from the getters. It
// names LinuxBattery::read() explicitly because an override in a derived class cannot be reached
// while the base is being constructed.
LinuxBattery::LinuxBattery(LinuxDevice *device)
    : LinuxDeviceInterface(device)
    , m_reading(LinuxBattery::read())
{
    // Here read() is an ordinary virtual call, so an override supplies the readings from the first
    // change onwards.
    connect(state(), &LinuxDeviceState::propertyChanged, this, [this] { update(read()); });
    // The source itself may switch here, since read() looks at powerService again. Values that
    // differ between the two sources are announced like any other change.
    connect(state(), &LinuxDeviceState::powerServiceChanged, this, [this] { update(read()); });
}

LinuxBattery::~LinuxBattery() = default;

LinuxBatteryReading LinuxBattery::read() const
{
    // The power service, while it reads this battery; the kernel's attributes otherwise.
    return record().powerService.isEmpty()
            ? LinuxBatteryReading::fromSysfs(record().properties.toMap())
            : UPowerBatteries::reading(record().powerService);
}

void LinuxBattery::update(const LinuxBatteryReading &reading)
{
    const LinuxBatteryReading old = m_reading;
    // Stored before the first signal, so a slot that calls any getter sees the complete new
    // reading, including values whose own signals are still to come.
    m_reading = reading;
    const QString &udi = record().udi;
    if (old.present != reading.present)
        Q_EMIT presentStateChanged(reading.present, udi);
    if (old.chargePercent != reading.chargePercent)
        Q_EMIT chargePercentChanged(reading.chargePercent, udi);
    if (old.capacity != reading.capacity)
        Q_EMIT capacityChanged(reading.capacity, udi);
    if (old.powerSupply != reading.powerSupply)
        Q_EMIT powerSupplyStateChanged(reading.powerSupply, udi);
    if (old.chargeState != reading.chargeState)
        Q_EMIT chargeStateChanged(reading.chargeState, udi);
    if (old.timeToEmpty != reading.timeToEmpty)
        Q_EMIT timeToEmptyChanged(reading.timeToEmpty, udi);
    if (old.timeToFull != reading.timeToFull)
        Q_EMIT timeToFullChanged(reading.timeToFull, udi);
    // The floating-point values are compared exactly, with no tolerance: 12.0 followed by 12.1
    // emits, and an equal value stays silent.
    if (old.energy != reading.energy)
        Q_EMIT energyChanged(reading.energy, udi);
    if (old.energyFull != reading.energyFull)
        Q_EMIT energyFullChanged(reading.energyFull, udi);
    if (old.energyFullDesign != reading.energyFullDesign)
        Q_EMIT energyFullDesignChanged(reading.energyFullDesign, udi);
    if (old.energyRate != reading.energyRate)
        Q_EMIT energyRateChanged(reading.energyRate, udi);
    if (old.voltage != reading.voltage)
        Q_EMIT voltageChanged(reading.voltage, udi);
    if (old.temperature != reading.temperature)
        Q_EMIT temperatureChanged(reading.temperature, udi);
    if (old.remainingTime != reading.remainingTime)
        Q_EMIT remainingTimeChanged(reading.remainingTime, udi);
}

bool LinuxBattery::isPresent() const { return m_reading.present; }
// The type, isRechargeable(), technology() and serial() have no signal in update(), so a changed
// value there is seen only by calling the getter again.
Corvane::Battery::BatteryType LinuxBattery::type() const { return m_reading.type; }
int LinuxBattery::chargePercent() const { return m_reading.chargePercent; }
int LinuxBattery::capacity() const { return m_reading.capacity; }
bool LinuxBattery::isRechargeable() const { return m_reading.rechargeable; }
bool LinuxBattery::isPowerSupply() const { return m_reading.powerSupply; }
Corvane::Battery::ChargeState LinuxBattery::chargeState() const { return m_reading.chargeState; }
qlonglong LinuxBattery::timeToEmpty() const { return m_reading.timeToEmpty; }
qlonglong LinuxBattery::timeToFull() const { return m_reading.timeToFull; }
Corvane::Battery::Technology LinuxBattery::technology() const { return m_reading.technology; }
double LinuxBattery::energy() const { return m_reading.energy; }
double LinuxBattery::energyFull() const { return m_reading.energyFull; }
double LinuxBattery::energyFullDesign() const { return m_reading.energyFullDesign; }
double LinuxBattery::energyRate() const { return m_reading.energyRate; }
double LinuxBattery::voltage() const { return m_reading.voltage; }
double LinuxBattery::temperature() const { return m_reading.temperature; }
QString LinuxBattery::serial() const { return m_reading.serial; }
qlonglong LinuxBattery::remainingTime() const { return m_reading.remainingTime; }

} // namespace Linux
} // namespace Backends
} // namespace Corvane
