// SPDX-License-Identifier: MIT
#include <corvane/fakemachine.h>

#include <corvane/device_p.h>
#include <corvane/devicemanager_p.h>

#include "fakebattery.h"
#include "fakedevice.h"
#include "fakemanager.h"

namespace Corvane {

using Backends::Fake::FakeBattery;
using Backends::Fake::FakeDevice;
using Backends::Fake::FakeManager;

namespace {

// The calling thread's fake machine: the first fake backend of its registry.
FakeManager *threadMachine()
{
    // The registry is asked on each call and no pointer is kept, so the result follows the
    // backends it holds at that moment.
    const QList<QObject *> backends = DeviceManagerPrivate::self()->backends();
    for (QObject *backend : backends) {
        if (auto *machine = qobject_cast<FakeManager *>(backend))
            return machine;
    }
    return nullptr;
}

// Null both when the thread has no fake machine and when udi is not plugged, so callers need one
// check. The manager keeps ownership and deletes the device when it is unplugged, so the pointer
// must not be stored.
FakeDevice *pluggedDevice(const QString &udi)
{
    FakeManager *machine = threadMachine();
    return machine ? machine->lookupDevice(udi) : nullptr;
}

// The fake battery behind the Battery facade that the device's handles share, so that its
// signals reach the facade the application holds.
FakeBattery *batteryBackend(const Device &device)
{
    if (!device.isValid() || !pluggedDevice(device.udi()))
        return nullptr;
    DevicePrivate *d = DeviceManagerPrivate::self()->privateForUdi(device.udi());
    // The cast gives null for a missing object or one of another class, which the charge setters
    // report as false.
    return qobject_cast<FakeBattery *>(d->interfaceBackendObject(DeviceInterface::Battery));
}

} // namespace

bool FakeMachine::isActive()
{
    return threadMachine() != nullptr;
}

QString FakeMachine::machineFile()
{
    FakeManager *machine = threadMachine();
    return machine ? machine->machineFile() : QString();
}

bool FakeMachine::plug(const QString &udi)
{
    FakeManager *machine = threadMachine();
    if (!machine || machine->lookupDevice(udi))
        return false;
    machine->plug(udi);
    // The manager's plug() returns nothing and ignores a udi it holds no saved properties for, so
    // success is read from a second lookup.
    return machine->lookupDevice(udi) != nullptr;
}

bool FakeMachine::unplug(const QString &udi)
{
    FakeManager *machine = threadMachine();
    // The manager's unplug() silently ignores an unknown udi, so this check is what makes the
    // result false. Children of the device stay plugged, as the one-argument overload takes out
    // the device alone.
    if (!machine || !machine->lookupDevice(udi))
        return false;
    machine->unplug(udi);
    return true;
}

bool FakeMachine::setProperty(const QString &udi, const QString &key, const QVariant &value)
{
    FakeDevice *device = pluggedDevice(udi);
    // False means either that the device is not plugged or that it refused the change.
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

bool FakeMachine::setBroken(const QString &udi, bool broken)
{
    FakeDevice *device = pluggedDevice(udi);
    if (!device)
        return false;
    // The call reports nothing back, so true tells only that the device was found, not that its
    // state changed.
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

bool FakeMachine::setChargeState(const QString &udi, int state)
{
    const Device device(udi);
    FakeBattery *battery = batteryBackend(device);
    if (!battery)
        return false;
    // The number is cast with no range check here, so callers must pass a value of
    // Battery::ChargeState.
    battery->setChargeState(Battery::ChargeState(state));
    return true;
}

bool FakeMachine::setChargeLevel(const QString &udi, int level)
{
    const Device device(udi);
    FakeBattery *battery = batteryBackend(device);
    if (!battery)
        return false;
    battery->setChargeLevel(level);
    return true;
}

} // namespace Corvane
