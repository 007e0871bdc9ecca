// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEBATTERY_H
#define CORVANE_BACKENDS_FAKE_FAKEBATTERY_H

#include "fakedeviceinterface.h"

#include <corvane/contracts/battery.h>

namespace Corvane {
namespace Backends {
namespace Fake {

// A battery read from its device's properties. Its changes are announced by the control
// slots alone: each stores its value under the key the getter reads (the device announces the
// property change), then emits the typed signal with the value the getter now answers. A
// property written any other way changes the getter's answer without a typed signal.
class FakeBattery : public FakeDeviceInterface, public Corvane::Ifaces::Battery
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::Battery)
public:
    explicit FakeBattery(FakeDevice *device);
    ~FakeBattery() override;

public Q_SLOTS:
    bool isPresent() const override;
    Corvane::Battery::BatteryType type() const override;
    int chargePercent() const override;
    int capacity() const override;
    bool isRechargeable() const override;
    bool isPowerSupply() const override;
    Corvane::Battery::ChargeState chargeState() const override;
    qlonglong timeToEmpty() const override;
    qlonglong timeToFull() const override;

    // Stores the state's name under "chargeState", then announces newState as given.
    void setChargeState(Corvane::Battery::ChargeState newState);
    // Stores newLevel under "currentLevel", then announces the new percentage.
    void setChargeLevel(int newLevel);
    void setPresent(bool present);
    void setCapacity(int capacity);
    void setPowerSupply(bool powerSupply);
    void setTimeToEmpty(qlonglong seconds);
    void setTimeToFull(qlonglong seconds);
    void setEnergy(double energy);
    void setEnergyFull(double energy);
    void setEnergyFullDesign(double energy);
    void setEnergyRate(double rate);
    void setVoltage(double voltage);
    void setTemperature(double temperature);
    void setRemainingTime(qlonglong seconds);
    // "isRechargeable" has no typed signal: only the property change is announced.
    void setRechargeable(bool rechargeable);

    Corvane::Battery::Technology technology() const override;
    double energy() const override;
    double energyFull() const override;
    double energyFullDesign() const override;
    double energyRate() const override;
    double voltage() const override;
    double temperature() const override;
    QString serial() const override;
    qlonglong remainingTime() const override;

private:
    template<typename Value, typename Signal>
    void store(const char *key, const Value &value, Value (FakeBattery::*getter)() const,
               Signal signal);

Q_SIGNALS:
    void presentStateChanged(bool newState, const QString &udi) override;
    void chargePercentChanged(int value, const QString &udi) override;
    void capacityChanged(int value, const QString &udi) override;
    void powerSupplyStateChanged(bool newState, const QString &udi) override;
    void chargeStateChanged(int newState, const QString &udi) override;
    void timeToEmptyChanged(qlonglong time, const QString &udi) override;
    void timeToFullChanged(qlonglong time, const QString &udi) override;
    void energyChanged(double energy, const QString &udi) override;
    void energyFullChanged(double energyFull, const QString &udi) override;
    void energyFullDesignChanged(double energyFullDesign, const QString &udi) override;
    void energyRateChanged(double energyRate, const QString &udi) override;
    void voltageChanged(double voltage, const QString &udi) override;
    void temperatureChanged(double temperature, const QString &udi) override;
    void remainingTimeChanged(qlonglong time, const QString &udi) override;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
