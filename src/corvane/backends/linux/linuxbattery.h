// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXBATTERY_H
#define CORVANE_BACKENDS_LINUX_LINUXBATTERY_H

#include "linuxbatteryreading.h"
#include "linuxdeviceinterface.h"

#include <corvane/contracts/battery.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// A power_supply battery. Every getter answers from the last reading; each change of the
// device gives a new reading, and each value that differs from the one before is announced
// once by its signal.
class LinuxBattery : public LinuxDeviceInterface, public Corvane::Ifaces::Battery
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Battery)
public:
    explicit LinuxBattery(LinuxDevice *device);
    ~LinuxBattery() override;

    bool isPresent() const override;
    Corvane::Battery::BatteryType type() const override;
    int chargePercent() const override;
    int capacity() const override;
    bool isRechargeable() const override;
    bool isPowerSupply() const override;
    Corvane::Battery::ChargeState chargeState() const override;
    qlonglong timeToEmpty() const override;
    qlonglong timeToFull() const override;
    Corvane::Battery::Technology technology() const override;
    double energy() const override;
    double energyFull() const override;
    double energyFullDesign() const override;
    double energyRate() const override;
    double voltage() const override;
    double temperature() const override;
    QString serial() const override;
    qlonglong remainingTime() const override;

    // Takes reading as the battery's values and announces what changed.
    void update(const LinuxBatteryReading &reading);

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

protected:
    // Where readings come from: the power service while it reads the battery, else the
    // device's sysfs attributes.
    virtual LinuxBatteryReading read() const;

private:
    LinuxBatteryReading m_reading;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
