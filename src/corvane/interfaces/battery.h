// SPDX-License-Identifier: MIT
#ifndef CORVANE_INTERFACES_BATTERY_H
#define CORVANE_INTERFACES_BATTERY_H

#include <Corvane/deviceinterface.h>

namespace Corvane {

/*!
    \class Corvane::Battery
    A device's battery: presence, kind, charge, capacity, charge state, times, energy figures,
    voltage, temperature, technology and serial number.

    Every getter asks the backend at the moment of the call; when the backend object is gone it
    answers the default given with it. Most properties announce their changes through the
    signals below; the constant ones (type, rechargeable, technology, serial) have no signal.
*/
class CORVANE_EXPORT Battery : public DeviceInterface
{
    Q_OBJECT
    Q_PROPERTY(bool present READ isPresent NOTIFY presentStateChanged)
    Q_PROPERTY(BatteryType type READ type CONSTANT)
    Q_PROPERTY(int chargePercent READ chargePercent NOTIFY chargePercentChanged)
    Q_PROPERTY(int capacity READ capacity NOTIFY capacityChanged)
    Q_PROPERTY(bool rechargeable READ isRechargeable CONSTANT)
    Q_PROPERTY(bool powerSupply READ isPowerSupply NOTIFY powerSupplyStateChanged)
    Q_PROPERTY(ChargeState chargeState READ chargeState NOTIFY chargeStateChanged)
    Q_PROPERTY(qlonglong timeToEmpty READ timeToEmpty NOTIFY timeToEmptyChanged)
    Q_PROPERTY(qlonglong timeToFull READ timeToFull NOTIFY timeToFullChanged)
    Q_PROPERTY(double energy READ energy NOTIFY energyChanged)
    Q_PROPERTY(double energyFull READ energyFull NOTIFY energyFullChanged)
    Q_PROPERTY(double energyFullDesign READ energyFullDesign NOTIFY energyFullDesignChanged)
    Q_PROPERTY(double energyRate READ energyRate NOTIFY energyRateChanged)
    Q_PROPERTY(double voltage READ voltage NOTIFY voltageChanged)
    Q_PROPERTY(double temperature READ temperature NOTIFY temperatureChanged)
    Q_PROPERTY(Technology technology READ technology CONSTANT)
    Q_PROPERTY(QString serial READ serial CONSTANT)
    Q_PROPERTY(qlonglong remainingTime READ remainingTime NOTIFY remainingTimeChanged)

public:
    // The enumerations have a fixed underlying type so that any int a backend or a caller
    // passes is a valid value of them, also one without a key.

    /*! What the battery powers. */
    enum BatteryType : int {
        UnknownBattery = 0,
        PdaBattery = 1,
        UpsBattery = 2,
        PrimaryBattery = 3,
        MouseBattery = 4,
        KeyboardBattery = 5,
        KeyboardMouseBattery = 6,
        CameraBattery = 7,
        PhoneBattery = 8,
        MonitorBattery = 9,
        GamingInputBattery = 10,
        BluetoothBattery = 11,
        TabletBattery = 12,
        HeadphoneBattery = 13,
        HeadsetBattery = 14,
        TouchpadBattery = 15
    };
    Q_ENUM(BatteryType)

    /*! Whether the battery is being charged. */
    enum ChargeState : int { NoCharge = 0, Charging = 1, Discharging = 2, FullyCharged = 3 };
    Q_ENUM(ChargeState)

    /*! The chemistry of the battery. */
    enum Technology : int {
        UnknownTechnology = 0,
        LithiumIon = 1,
        LithiumPolymer = 2,
        LithiumIronPhosphate = 3,
        LeadAcid = 4,
        NickelCadmium = 5,
        NickelMetalHydride = 6
    };
    Q_ENUM(Technology)

    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::Battery; }

    /*! Whether a battery is plugged into its bay; false when the backend is gone. */
    bool isPresent() const;
    /*! What the battery powers; UnknownBattery when the backend is gone. */
    BatteryType type() const;
    /*! The charge in percent of the last full charge; 0 when the backend is gone. */
    int chargePercent() const;
    /*! The last full charge in percent of the design capacity; 100 when the backend is gone. */
    int capacity() const;
    /*! Whether the battery can be recharged; false when the backend is gone. */
    bool isRechargeable() const;
    /*! Whether the battery powers the machine; true when the backend is gone. */
    bool isPowerSupply() const;
    /*! Whether the battery is charging; NoCharge when the backend is gone. */
    ChargeState chargeState() const;
    /*! Seconds until the battery is empty; 0 when unknown or when the backend is gone. */
    qlonglong timeToEmpty() const;
    /*! Seconds until the battery is full; 0 when unknown or when the backend is gone. */
    qlonglong timeToFull() const;
    /*! The chemistry of the battery; UnknownTechnology when the backend is gone. */
    Technology technology() const;
    /*! The stored energy in Wh; 0 when the backend is gone. */
    double energy() const;
    /*! The energy in Wh when last fully charged; 0 when the backend is gone. */
    double energyFull() const;
    /*! The energy in Wh a full charge holds by design; 0 when the backend is gone. */
    double energyFullDesign() const;
    /*! The rate of charge or discharge in W; 0 when the backend is gone. */
    double energyRate() const;
    /*! The voltage in V; 0 when the backend is gone. */
    double voltage() const;
    /*! The temperature in degrees Celsius; 0 when the backend is gone. */
    double temperature() const;
    /*! The serial number; an empty string when the backend is gone. */
    QString serial() const;
    /*! Seconds of use left; -1 when the backend is gone. */
    qlonglong remainingTime() const;

Q_SIGNALS:
    void presentStateChanged(bool newState, const QString &udi);
    void chargePercentChanged(int value, const QString &udi);
    void capacityChanged(int value, const QString &udi);
    void powerSupplyStateChanged(bool newState, const QString &udi);
    /*! \a newState is a ChargeState value. Receivers may connect with or without \a udi. */
    void chargeStateChanged(int newState, const QString &udi = QString());
    void timeToEmptyChanged(qlonglong time, const QString &udi);
    void timeToFullChanged(qlonglong time, const QString &udi);
    void energyChanged(double energy, const QString &udi);
    void energyFullChanged(double energy, const QString &udi);
    void energyFullDesignChanged(double energy, const QString &udi);
    void energyRateChanged(double energyRate, const QString &udi);
    void voltageChanged(double voltage, const QString &udi);
    void temperatureChanged(double temperature, const QString &udi);
    void remainingTimeChanged(qlonglong time, const QString &udi);

private:
    explicit Battery(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

#endif
