// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_BATTERY_H
#define CORVANE_CONTRACTS_BATTERY_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/contracts/deviceinterface.h>
#include <corvane/interfaces/battery.h>

namespace Corvane {
namespace Ifaces {

// What a backend answers for a battery. The change notifications are implemented as Qt
// signals of the implementing class, with these signatures, so that the facade can relay them.
class Battery : public virtual DeviceInterface
{
public:
    ~Battery() override = default;

    virtual bool isPresent() const = 0;
    virtual Corvane::Battery::BatteryType type() const = 0;
    virtual int chargePercent() const = 0;
    virtual int capacity() const = 0;
    virtual bool isRechargeable() const = 0;
    virtual bool isPowerSupply() const = 0;
    virtual Corvane::Battery::ChargeState chargeState() const = 0;
    virtual qlonglong timeToEmpty() const = 0;
    virtual qlonglong timeToFull() const = 0;
    virtual Corvane::Battery::Technology technology() const = 0;
    virtual double energy() const = 0;
    virtual double energyFull() const = 0;
    virtual double energyFullDesign() const = 0;
    virtual double energyRate() const = 0;
    virtual double voltage() const = 0;
    virtual double temperature() const = 0;
    virtual QString serial() const = 0;
    virtual qlonglong remainingTime() const = 0;

protected:
    virtual void presentStateChanged(bool newState, const QString &udi) = 0;
    virtual void chargePercentChanged(int value, const QString &udi) = 0;
    virtual void capacityChanged(int value, const QString &udi) = 0;
    virtual void powerSupplyStateChanged(bool newState, const QString &udi) = 0;
    virtual void chargeStateChanged(int newState, const QString &udi) = 0;
    virtual void timeToEmptyChanged(qlonglong time, const QString &udi) = 0;
    virtual void timeToFullChanged(qlonglong time, const QString &udi) = 0;
    virtual void energyChanged(double energy, const QString &udi) = 0;
    virtual void energyFullChanged(double energyFull, const QString &udi) = 0;
    virtual void energyFullDesignChanged(double energyFullDesign, const QString &udi) = 0;
    virtual void energyRateChanged(double energyRate, const QString &udi) = 0;
    virtual void voltageChanged(double voltage, const QString &udi) = 0;
    virtual void temperatureChanged(double temperature, const QString &udi) = 0;
    virtual void remainingTimeChanged(qlonglong time, const QString &udi) = 0;
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::Battery, "org.nembra.Corvane.Ifaces.Battery/0.3")

#endif
