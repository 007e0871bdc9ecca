#ifndef CORVANE_HW_MACHINECONTROL_H
#define CORVANE_HW_MACHINECONTROL_H

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <functional>

// The machine the shell drives: this process's own fake machine, or the one of an application
// reached through its control socket. Each control answers whether the machine accepted it.
class MachineControl
{
public:
    virtual ~MachineControl() = default;

    struct DeviceState
    {
        bool plugged = false;
        QStringList interfaces; // the interface type names the device offers
    };

    virtual DeviceState describe(const QString &udi) = 0;
    // Why the last control got no answer at all (the machine is out of reach); empty when it
    // was answered.
    virtual QString failure() const { return QString(); }
    virtual QString machineFile() = 0;
    // Runs a command that reads the machine (list, show, ...) against its present state.
    virtual void read(const std::function<void()> &command) = 0;
    // Ends the command: returns once what it caused has been printed.
    virtual void settle() = 0;

    virtual bool plug(const QString &udi) = 0;
    virtual bool unplug(const QString &udi, bool withChildren) = 0;
    virtual bool setProperty(const QString &udi, const QString &key, const QString &value) = 0;
    virtual bool removeProperty(const QString &udi, const QString &key) = 0;
    virtual bool lock(const QString &udi, const QString &reason) = 0;
    virtual bool unlock(const QString &udi) = 0;
    virtual bool setBroken(const QString &udi, bool broken) = 0;
    virtual bool raiseCondition(const QString &udi, const QString &condition,
                                const QString &reason) = 0;
    virtual bool setChargeState(const QString &udi, int state) = 0;
    virtual bool setChargeLevel(const QString &udi, int level) = 0;
    // name: present, capacity, power-supply, time-to-empty, time-to-full, energy, energy-full,
    // energy-full-design, energy-rate, voltage, temperature, remaining-time, rechargeable.
    virtual bool setBatteryValue(const QString &udi, const QString &name, double value) = 0;
    // operation: setup, teardown or eject; error: an error name such as PermissionDenied.
    virtual bool setOperationResult(const QString &udi, const QString &operation,
                                    const QString &error, const QString &errorData,
                                    int delay) = 0;
    virtual bool clearOperationResult(const QString &udi, const QString &operation) = 0;
    virtual bool pressEjectButton(const QString &udi) = 0;
    virtual bool setup(const QString &udi) = 0;
    virtual bool teardown(const QString &udi) = 0;
    virtual bool eject(const QString &udi) = 0;
    virtual bool addDevice(const QString &udi, const QVariantMap &properties,
                           QString *error) = 0;
    virtual QStringList addDevices(const QString &fragment, QString *error) = 0;
    virtual bool removeDevice(const QString &udi) = 0;

    // The names setBatteryValue() takes.
    static QStringList batteryValueNames()
    {
        return {QStringLiteral("present"),       QStringLiteral("capacity"),
                QStringLiteral("power-supply"),  QStringLiteral("time-to-empty"),
                QStringLiteral("time-to-full"),  QStringLiteral("energy"),
                QStringLiteral("energy-full"),   QStringLiteral("energy-full-design"),
                QStringLiteral("energy-rate"),   QStringLiteral("voltage"),
                QStringLiteral("temperature"),   QStringLiteral("remaining-time"),
                QStringLiteral("rechargeable")};
    }
};

#endif
