// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_MACHINECONTROL_H
#define CORVANE_HW_MACHINECONTROL_H

#include <QtCore/QJsonObject>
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
    // The reason the machine gave for refusing the last control; empty when it gave none.
    QString refusal() const { return m_refusal; }
    virtual QString machineFile() = 0;
    // Runs a command that reads the machine (list, show, ...) against its present state.
    virtual void read(const std::function<void()> &command) = 0;
    // Ends the command: returns once what it caused has been printed.
    virtual void settle() = 0;

    // The controls, each answered by the machine's control of the same name (see
    // Corvane::Backends::Fake::FakeControls).
    bool plug(const QString &udi);
    bool unplug(const QString &udi, bool withChildren);
    bool setProperty(const QString &udi, const QString &key, const QString &value);
    bool removeProperty(const QString &udi, const QString &key);
    bool lock(const QString &udi, const QString &reason);
    bool unlock(const QString &udi);
    bool setBroken(const QString &udi, bool broken);
    bool raiseCondition(const QString &udi, const QString &condition, const QString &reason);
    bool setChargeState(const QString &udi, int state);
    bool setChargeLevel(const QString &udi, int level);
    // name: present, capacity, power-supply, time-to-empty, time-to-full, energy, energy-full,
    // energy-full-design, energy-rate, voltage, temperature, remaining-time, rechargeable.
    bool setBatteryValue(const QString &udi, const QString &name, double value);
    // operation: setup, teardown, eject or safelyRemove; error: an error name such as
    // PermissionDenied.
    bool setOperationResult(const QString &udi, const QString &operation, const QString &error,
                            const QString &errorData, int delay);
    bool clearOperationResult(const QString &udi, const QString &operation);
    bool pressEjectButton(const QString &udi);
    bool setup(const QString &udi);
    bool teardown(const QString &udi);
    bool eject(const QString &udi);
    bool safelyRemove(const QString &udi);
    bool addDevice(const QString &udi, const QVariantMap &properties, QString *error);
    QStringList addDevices(const QString &fragment, QString *error);
    bool removeDevice(const QString &udi);

protected:
    // The machine's answer to the control name with its arguments: {"ok": ..., ...}, or an
    // object without a true "ok" when the machine gives none.
    virtual QJsonObject call(const QString &name, const QJsonObject &args) = 0;

private:
    bool ok(const QString &name, const QJsonObject &args);

    QString m_refusal;
};

#endif
