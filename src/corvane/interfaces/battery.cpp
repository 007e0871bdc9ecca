// SPDX-License-Identifier: MIT
#include "battery.h"
#include "deviceinterface_p.h"

#include <corvane/contracts/battery.h>

namespace Corvane {

// Answers the battery getters by handing each call to the backend object through forward(),
// together with a pointer to the matching Ifaces::Battery method and the value to answer when that
// object is gone. The getters share only the private object that the constructor passes to
// DeviceInterface, so they can be called in any order. Each fallback has the type of its getter's
// result.
Battery::Battery(QObject *backendObject)
    : DeviceInterface(*new DeviceInterfacePrivate, backendObject)
{
}

bool Battery::isPresent() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(false, &Ifaces::Battery::isPresent);
}

Battery::BatteryType Battery::type() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(UnknownBattery, &Ifaces::Battery::type);
}

int Battery::chargePercent() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(0, &Ifaces::Battery::chargePercent);
}

int Battery::capacity() const
{
    Q_D(const DeviceInterface);
    // The fallback is 100 rather than 0, so a lost backend does not read as a worn-out battery.
    // Dividing energyFull() by energyFullDesign() gives no such figure then: both fall back to
    // 0.0, and 0.0 / 0.0 is NaN.
    return d->forward<Ifaces::Battery>(100, &Ifaces::Battery::capacity);
}

bool Battery::isRechargeable() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(false, &Ifaces::Battery::isRechargeable);
}

bool Battery::isPowerSupply() const
{
    Q_D(const DeviceInterface);
    // With the backend gone this is true while isPresent() is false, so a count of power supplies
    // based on this getter alone would include the lost battery.
    return d->forward<Ifaces::Battery>(true, &Ifaces::Battery::isPowerSupply);
}

Battery::ChargeState Battery::chargeState() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(NoCharge, &Ifaces::Battery::chargeState);
}

qlonglong Battery::timeToEmpty() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(qlonglong(0), &Ifaces::Battery::timeToEmpty);
}

qlonglong Battery::timeToFull() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(qlonglong(0), &Ifaces::Battery::timeToFull);
}

Battery::Technology Battery::technology() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(UnknownTechnology, &Ifaces::Battery::technology);
}

double Battery::energy() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(0.0, &Ifaces::Battery::energy);
}

double Battery::energyFull() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(0.0, &Ifaces::Battery::energyFull);
}

double Battery::energyFullDesign() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(0.0, &Ifaces::Battery::energyFullDesign);
}

double Battery::energyRate() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(0.0, &Ifaces::Battery::energyRate);
}

double Battery::voltage() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(0.0, &Ifaces::Battery::voltage);
}

double Battery::temperature() const
{
    Q_D(const DeviceInterface);
    // 0.0 is also a real reading in degrees Celsius, so the value alone does not show that the
    // backend is gone.
    return d->forward<Ifaces::Battery>(0.0, &Ifaces::Battery::temperature);
}

QString Battery::serial() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::Battery>(QString(), &Ifaces::Battery::serial);
}

qlonglong Battery::remainingTime() const
{
    Q_D(const DeviceInterface);
    // -1 cannot be mistaken for 0 seconds left, unlike the 0 that timeToEmpty() and timeToFull()
    // fall back to.
    return d->forward<Ifaces::Battery>(qlonglong(-1), &Ifaces::Battery::remainingTime);
}

} // namespace Corvane
