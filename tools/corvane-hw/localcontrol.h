/*
 * Declares the control whose commands take effect directly in the calling process. It overrides
 * the MachineControl interface and adds no data members, so each call has to name its device by
 * udi. Queries can be wrapped in read(), and settle() completes the deletions that an unplug
 * leaves pending.
 */
#ifndef CORVANE_HW_LOCALCONTROL_H
#define CORVANE_HW_LOCALCONTROL_H

#include "machinecontrol.h"

// This process's own fake machine, driven through Corvane::FakeMachine and the facades.
class LocalControl : public MachineControl
{
public:
    DeviceState describe(const QString &udi) override;
    QString machineFile() override;
    // Runs the command synchronously, so its results are there when read() returns. The function
    // must not be empty: calling an empty std::function throws std::bad_function_call.
    void read(const std::function<void()> &command) override { command(); }
    // Call it after unplug() when the dropped objects have to be gone before the next step.
    void settle() override;

    bool plug(const QString &udi) override;
    bool unplug(const QString &udi, bool withChildren) override;
    bool setProperty(const QString &udi, const QString &key, const QString &value) override;
    bool removeProperty(const QString &udi, const QString &key) override;
    bool lock(const QString &udi, const QString &reason) override;
    bool unlock(const QString &udi) override;
    bool setBroken(const QString &udi, bool broken) override;
    bool raiseCondition(const QString &udi, const QString &condition,
                        const QString &reason) override;
    bool setChargeState(const QString &udi, int state) override;
    bool setChargeLevel(const QString &udi, int level) override;
    // One double carries switches, integers and measurements alike; the name decides how it is
    // converted.
    bool setBatteryValue(const QString &udi, const QString &name, double value) override;
    bool setOperationResult(const QString &udi, const QString &operation, const QString &error,
                            const QString &errorData, int delay) override;
    bool clearOperationResult(const QString &udi, const QString &operation) override;
    bool pressEjectButton(const QString &udi) override;
    bool setup(const QString &udi) override;
    bool teardown(const QString &udi) override;
    bool eject(const QString &udi) override;
    bool addDevice(const QString &udi, const QVariantMap &properties, QString *error) override;
    QStringList addDevices(const QString &fragment, QString *error) override;
    bool removeDevice(const QString &udi) override;
};

#endif
