// SPDX-License-Identifier: MIT
#include <corvane/fakemachine.h>

#include <corvane/device_p.h>
#include <corvane/devicemanager_p.h>

#include "fakebattery.h"
#include "fakecdrom.h"
#include "fakedevice.h"
#include "fakemanager.h"

namespace Corvane {

using Backends::Fake::FakeBattery;
using Backends::Fake::FakeCdrom;
using Backends::Fake::FakeDevice;
using Backends::Fake::FakeManager;

// setOperationResult() and clearOperationResult() cast the public Operation straight to
// FakeDevice::Operation. The cast keeps only the number, so if the enumerations drifted apart a
// result set for Eject could land on Teardown; this stops the build instead. An operation added to
// both needs its own line here.
static_assert(int(FakeMachine::Setup) == int(FakeDevice::Setup)
              && int(FakeMachine::Teardown) == int(FakeDevice::Teardown)
              && int(FakeMachine::Eject) == int(FakeDevice::Eject)
              && int(FakeMachine::SafelyRemove) == int(FakeDevice::SafelyRemove));

namespace {

// The calling thread's fake machine: the first fake backend of its registry.
FakeManager *threadMachine()
{
    // The registry may hold other backends beside the fake one, so each is tested by type. With
    // several fake backends the first in registry order answers, and the functions below never
    // reach the others.
    const QList<QObject *> backends = DeviceManagerPrivate::self()->backends();
    for (QObject *backend : backends) {
        if (auto *machine = qobject_cast<FakeManager *>(backend))
            return machine;
    }
    return nullptr;
}

// Null stands for two cases that callers do not tell apart: no fake machine in this thread, or a
// machine that does not find the udi. The functions built on it return false for both.
FakeDevice *pluggedDevice(const QString &udi)
{
    FakeManager *machine = threadMachine();
    return machine ? machine->lookupDevice(udi) : nullptr;
}

// The fake battery behind the Battery facade that the device's handles share, so that its
// signals reach the facade the application holds.
FakeBattery *batteryBackend(const Device &device)
{
    // A valid handle is not enough, because the device may come from another backend or be
    // unplugged from the fake machine. The lookup in the machine settles that before the shared
    // private object is asked for.
    if (!device.isValid() || !pluggedDevice(device.udi()))
        return nullptr;
    DevicePrivate *d = DeviceManagerPrivate::self()->privateForUdi(device.udi());
    // qobject_cast gives null when the device has no battery interface object or when the object
    // is of another class, so callers need just one null check.
    return qobject_cast<FakeBattery *>(d->interfaceBackendObject(DeviceInterface::Battery));
}

// The fake interface object of the given type behind the facades of the device's handles.
template<typename Backend>
Backend *interfaceBackend(const QString &udi, DeviceInterface::Type type)
{
    const Device device(udi);
    if (!device.isValid() || !pluggedDevice(udi))
        return nullptr;
    // Goes through the registry's private object for the udi instead of creating a new backend
    // object, since a fresh one would change state that no facade listens to.
    DevicePrivate *d = DeviceManagerPrivate::self()->privateForUdi(udi);
    return qobject_cast<Backend *>(d->interfaceBackendObject(type));
}

// Value is deduced from the setter and from the argument, and both must agree exactly: a setter
// taking qlonglong does not compile with an int. This keeps a wrapper's signature in step with
// FakeBattery and rules out silent narrowing.
template<typename Value>
bool setBatteryValue(const QString &udi, void (FakeBattery::*setter)(Value), Value value)
{
    FakeBattery *battery = interfaceBackend<FakeBattery>(udi, DeviceInterface::Battery);
    if (!battery)
        return false;
    (battery->*setter)(value);
    return true;
}

} // namespace

// False means that the other functions here have nothing to act on in this thread; another thread
// may still have a machine of its own.
bool FakeMachine::isActive()
{
    return threadMachine() != nullptr;
}

// An empty string is returned when no machine is active.
QString FakeMachine::machineFile()
{
    FakeManager *machine = threadMachine();
    return machine ? machine->machineFile() : QString();
}

// Refuses a udi that the machine already finds, so plugging twice returns true and then false.
bool FakeMachine::plug(const QString &udi)
{
    FakeManager *machine = threadMachine();
    if (!machine || machine->lookupDevice(udi))
        return false;
    machine->plug(udi);
    // The outcome is read back from the machine, since the call above reports nothing here. A udi
    // that the machine does not know how to plug therefore gives false.
    return machine->lookupDevice(udi) != nullptr;
}

// The device must be found at the time of the call, so a second unplug of the same udi returns
// false. What happens to its children is left to the machine's own default.
bool FakeMachine::unplug(const QString &udi)
{
    FakeManager *machine = threadMachine();
    if (!machine || !machine->lookupDevice(udi))
        return false;
    machine->unplug(udi);
    return true;
}

// Any scope other than WithChildren is passed on as DeviceOnly.
bool FakeMachine::unplug(const QString &udi, UnplugScope scope)
{
    FakeManager *machine = threadMachine();
    if (!machine || !machine->lookupDevice(udi))
        return false;
    machine->unplug(udi, scope == WithChildren ? FakeManager::WithChildren
                                               : FakeManager::DeviceOnly);
    return true;
}

// errorMessage may be null. With no machine the text is set here; every other failure and its
// message come from the machine itself.
bool FakeMachine::addDevice(const QString &udi, const QVariantMap &properties,
                            QString *errorMessage)
{
    FakeManager *machine = threadMachine();
    if (!machine) {
        if (errorMessage)
            *errorMessage = QStringLiteral("no fake machine is active in this thread");
        return false;
    }
    return machine->addDevice(udi, properties, errorMessage);
}

// An empty list is the answer without a machine, so a caller needs errorMessage to learn the
// reason. The fragment reaches the machine as UTF-8 bytes, and an encoding declared inside it has
// to agree with that.
QStringList FakeMachine::addDevices(const QString &fragment, QString *errorMessage)
{
    FakeManager *machine = threadMachine();
    if (!machine) {
        if (errorMessage)
            *errorMessage = QStringLiteral("no fake machine is active in this thread");
        return QStringList();
    }
    return machine->addDevices(fragment.toUtf8(), errorMessage);
}

bool FakeMachine::removeDevice(const QString &udi)
{
    FakeManager *machine = threadMachine();
    return machine && machine->removeDevice(udi);
}

// False covers a device that is not found as well as a change that the device itself turns down.
bool FakeMachine::setProperty(const QString &udi, const QString &key, const QVariant &value)
{
    FakeDevice *device = pluggedDevice(udi);
    return device && device->setProperty(key, value);
}

bool FakeMachine::removeProperty(const QString &udi, const QString &key)
{
    FakeDevice *device = pluggedDevice(udi);
    return device && device->removeProperty(key);
}

bool FakeMachine::lock(const QString &udi, const QString &reason)
{
    FakeDevice *device = pluggedDevice(udi);
    return device && device->lock(reason);
}

bool FakeMachine::unlock(const QString &udi)
{
    FakeDevice *device = pluggedDevice(udi);
    return device && device->unlock();
}

// Returns whether a device was there to receive the flag, not whether the flag changed: setting
// the same value twice gives true both times.
bool FakeMachine::setBroken(const QString &udi, bool broken)
{
    FakeDevice *device = pluggedDevice(udi);
    if (!device)
        return false;
    device->setBroken(broken);
    return true;
}

bool FakeMachine::raiseCondition(const QString &udi, const QString &condition,
                                 const QString &reason)
{
    FakeDevice *device = pluggedDevice(udi);
    if (!device)
        return false;
    device->raiseCondition(condition, reason);
    return true;
}

// The number is cast to ChargeState without a lookup, so it has to be one of that enumeration's
// values.
bool FakeMachine::setChargeState(const QString &udi, int state)
{
    const Device device(udi);
    FakeBattery *battery = batteryBackend(device);
    if (!battery)
        return false;
    battery->setChargeState(Battery::ChargeState(state));
    return true;
}

bool FakeMachine::setChargeLevel(const QString &udi, int level)
{
    // The handle is created first because batteryBackend() works from a Device, and it stays in
    // scope while the setter runs.
    const Device device(udi);
    FakeBattery *battery = batteryBackend(device);
    if (!battery)
        return false;
    battery->setChargeLevel(level);
    return true;
}

// This and the setters up to setBatteryRechargeable() differ only in the member they name. Each
// returns false if the udi has no fake battery and true once the setter has been called, whether
// or not the value was new.
bool FakeMachine::setBatteryPresent(const QString &udi, bool present)
{
    return setBatteryValue(udi, &FakeBattery::setPresent, present);
}

bool FakeMachine::setBatteryCapacity(const QString &udi, int capacity)
{
    return setBatteryValue(udi, &FakeBattery::setCapacity, capacity);
}

bool FakeMachine::setBatteryPowerSupply(const QString &udi, bool powerSupply)
{
    return setBatteryValue(udi, &FakeBattery::setPowerSupply, powerSupply);
}

bool FakeMachine::setBatteryTimeToEmpty(const QString &udi, qlonglong seconds)
{
    return setBatteryValue(udi, &FakeBattery::setTimeToEmpty, seconds);
}

bool FakeMachine::setBatteryTimeToFull(const QString &udi, qlonglong seconds)
{
    return setBatteryValue(udi, &FakeBattery::setTimeToFull, seconds);
}

bool FakeMachine::setBatteryEnergy(const QString &udi, double energy)
{
    return setBatteryValue(udi, &FakeBattery::setEnergy, energy);
}

bool FakeMachine::setBatteryEnergyFull(const QString &udi, double energy)
{
    return setBatteryValue(udi, &FakeBattery::setEnergyFull, energy);
}

bool FakeMachine::setBatteryEnergyFullDesign(const QString &udi, double energy)
{
    return setBatteryValue(udi, &FakeBattery::setEnergyFullDesign, energy);
}

bool FakeMachine::setBatteryEnergyRate(const QString &udi, double rate)
{
    return setBatteryValue(udi, &FakeBattery::setEnergyRate, rate);
}

bool FakeMachine::setBatteryVoltage(const QString &udi, double voltage)
{
    return setBatteryValue(udi, &FakeBattery::setVoltage, voltage);
}

bool FakeMachine::setBatteryTemperature(const QString &udi, double temperature)
{
    return setBatteryValue(udi, &FakeBattery::setTemperature, temperature);
}

bool FakeMachine::setBatteryRemainingTime(const QString &udi, qlonglong seconds)
{
    return setBatteryValue(udi, &FakeBattery::setRemainingTime, seconds);
}

bool FakeMachine::setBatteryRechargeable(const QString &udi, bool rechargeable)
{
    return setBatteryValue(udi, &FakeBattery::setRechargeable, rechargeable);
}

// Replaces the outcome of one operation on one device. The error, its data and the delay are
// handed on unchanged, and nothing is run here.
bool FakeMachine::setOperationResult(const QString &udi, Operation operation, ErrorType error,
                                     const QVariant &errorData, int delayMs)
{
    FakeDevice *device = pluggedDevice(udi);
    if (!device)
        return false;
    FakeDevice::OperationResult result;
    // Results set through this function are always asynchronous, also with a delay of 0, so the
    // caller of the operation must wait for its completion rather than expect it on return.
    result.asynchronous = true;
    result.error = error;
    result.errorData = errorData;
    result.delay = delayMs;
    device->setOperationResult(FakeDevice::Operation(operation), result);
    return true;
}

bool FakeMachine::clearOperationResult(const QString &udi, Operation operation)
{
    FakeDevice *device = pluggedDevice(udi);
    if (!device)
        return false;
    device->clearOperationResult(FakeDevice::Operation(operation));
    return true;
}

// Needs a device whose optical drive backend is a FakeCdrom; other devices give false. True says
// that the press was delivered, not that the tray opened.
bool FakeMachine::pressEjectButton(const QString &udi)
{
    FakeCdrom *drive = interfaceBackend<FakeCdrom>(udi, DeviceInterface::OpticalDrive);
    if (!drive)
        return false;
    drive->pressEjectButton();
    return true;
}

} // namespace Corvane
