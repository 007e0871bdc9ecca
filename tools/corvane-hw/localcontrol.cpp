/*
 * Carries out machine commands inside the calling process. State changes go to static FakeMachine
 * functions, while setup(), teardown() and eject() work through the facade that a Device handle
 * offers, and describe() reads through such a handle too. Operations, errors and battery values
 * arrive as text and are first turned into an enum value or a setter; an unknown name returns
 * false before the machine is touched. Nothing is kept between calls: each command names its
 * device by udi.
 */
#include "localcontrol.h"

#include <corvane/device.h>
#include <corvane/fakemachine.h>
#include <corvane/interfaces/opticaldrive.h>
#include <corvane/interfaces/storageaccess.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaEnum>

#include <limits>

using Corvane::Device;
using Corvane::FakeMachine;

namespace {

// Matches the exact, case-sensitive name. On false *operation stays unwritten, so callers must
// test the result before they use it.
bool operationFromName(const QString &name, FakeMachine::Operation *operation)
{
    static const struct {
        const char *name;
        FakeMachine::Operation operation;
    } operations[] = {{"setup", FakeMachine::Setup},
                      {"teardown", FakeMachine::Teardown},
                      {"eject", FakeMachine::Eject}};
    for (const auto &entry : operations) {
        if (name == QLatin1String(entry.name)) {
            *operation = entry.operation;
            return true;
        }
    }
    return false;
}

bool errorFromName(const QString &name, Corvane::ErrorType *error)
{
    // The position in this table becomes the enum value: "DeviceBusy" at index 2 yields
    // ErrorType(2). The order therefore has to follow the values of Corvane::ErrorType, and a name
    // inserted in the middle shifts all those after it.
    static const char *const names[] = {"NoError",         "PermissionDenied",
                                        "DeviceBusy",      "OperationFailed",
                                        "OperationCanceled", "InvalidOption",
                                        "DriverMissing"};
    for (uint i = 0; i < std::size(names); ++i) {
        if (name == QLatin1String(names[i])) {
            *error = Corvane::ErrorType(i);
            return true;
        }
    }
    return false;
}

// A number typed by a person as an integer type, clamped to its range.
template<typename Integer>
Integer clamped(double value)
{
    // Only NaN differs from itself. It has to be caught here, because it would pass both range
    // tests below and its conversion to an integer is undefined.
    if (!(value == value))
        return 0;
    if (value <= double(std::numeric_limits<Integer>::min()))
        return std::numeric_limits<Integer>::min();
    // For a 64-bit type the maximum rounds up to 2^63 as a double, a value that no longer fits, so
    // the test is >= and not >. As an int, 3e9 becomes 2147483647.
    if (value >= double(std::numeric_limits<Integer>::max()))
        return std::numeric_limits<Integer>::max();
    // The fraction is cut off towards zero: 57.9 becomes 57.
    return Integer(value);
}

} // namespace

MachineControl::DeviceState LocalControl::describe(const QString &udi)
{
    DeviceState state;
    const Device device(udi);
    state.plugged = device.isValid();
    // For a udi without a valid device the interface list stays empty.
    if (!state.plugged)
        return state;
    // The names come from the enum's meta-object, so a type added to DeviceInterface::Type shows
    // up here without a change to this loop.
    const QMetaEnum types = QMetaEnum::fromType<Corvane::DeviceInterface::Type>();
    for (int i = 0; i < types.keyCount(); ++i) {
        if (device.isDeviceInterface(Corvane::DeviceInterface::Type(types.value(i))))
            state.interfaces.append(QString::fromLatin1(types.key(i)));
    }
    return state;
}

QString LocalControl::machineFile()
{
    return FakeMachine::machineFile();
}

// Runs the pending deferred deletions at once; the null receiver covers all objects of the calling
// thread. Pointers to objects deleted this way must not be used afterwards.
void LocalControl::settle()
{
    // Devices dropped by an unplug go away on the next return to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool LocalControl::plug(const QString &udi)
{
    return FakeMachine::plug(udi);
}

bool LocalControl::unplug(const QString &udi, bool withChildren)
{
    // Without children, the mode is whatever FakeMachine::unplug() takes as its default argument.
    return withChildren ? FakeMachine::unplug(udi, FakeMachine::WithChildren)
                        : FakeMachine::unplug(udi);
}

bool LocalControl::setProperty(const QString &udi, const QString &key, const QString &value)
{
    return FakeMachine::setProperty(udi, key, value);
}

bool LocalControl::removeProperty(const QString &udi, const QString &key)
{
    return FakeMachine::removeProperty(udi, key);
}

bool LocalControl::lock(const QString &udi, const QString &reason)
{
    return FakeMachine::lock(udi, reason);
}

bool LocalControl::unlock(const QString &udi)
{
    return FakeMachine::unlock(udi);
}

bool LocalControl::setBroken(const QString &udi, bool broken)
{
    return FakeMachine::setBroken(udi, broken);
}

bool LocalControl::raiseCondition(const QString &udi, const QString &condition,
                                  const QString &reason)
{
    return FakeMachine::raiseCondition(udi, condition, reason);
}

bool LocalControl::setChargeState(const QString &udi, int state)
{
    return FakeMachine::setChargeState(udi, state);
}

bool LocalControl::setChargeLevel(const QString &udi, int level)
{
    return FakeMachine::setChargeLevel(udi, level);
}

bool LocalControl::setBatteryValue(const QString &udi, const QString &name, double value)
{
    // The case numbers are positions in batteryValueNames(), so that list and this switch must
    // change together. A name that is not listed gives -1 and ends in the default branch.
    const int index = batteryValueNames().indexOf(name);
    switch (index) {
    case 0:
        // Each yes/no value treats zero as false and everything else as true, so 0.5 also means
        // present.
        return FakeMachine::setBatteryPresent(udi, value != 0);
    case 1:
        // Integer setters get a clamped value, since a plain cast of a double outside the type's
        // range is undefined.
        return FakeMachine::setBatteryCapacity(udi, clamped<int>(value));
    case 2:
        return FakeMachine::setBatteryPowerSupply(udi, value != 0);
    case 3:
        return FakeMachine::setBatteryTimeToEmpty(udi, clamped<qlonglong>(value));
    case 4:
        return FakeMachine::setBatteryTimeToFull(udi, clamped<qlonglong>(value));
    case 5:
        return FakeMachine::setBatteryEnergy(udi, value);
    case 6:
        return FakeMachine::setBatteryEnergyFull(udi, value);
    case 7:
        return FakeMachine::setBatteryEnergyFullDesign(udi, value);
    case 8:
        return FakeMachine::setBatteryEnergyRate(udi, value);
    case 9:
        return FakeMachine::setBatteryVoltage(udi, value);
    case 10:
        return FakeMachine::setBatteryTemperature(udi, value);
    case 11:
        return FakeMachine::setBatteryRemainingTime(udi, clamped<qlonglong>(value));
    case 12:
        return FakeMachine::setBatteryRechargeable(udi, value != 0);
    default:
        return false;
    }
}

bool LocalControl::setOperationResult(const QString &udi, const QString &operation,
                                      const QString &error, const QString &errorData, int delay)
{
    FakeMachine::Operation op;
    Corvane::ErrorType code;
    // Both variables are uninitialised until their lookup succeeds, so this test has to come
    // before their use.
    if (!operationFromName(operation, &op) || !errorFromName(error, &code))
        return false;
    // Empty error data is passed as an invalid QVariant, so a caller cannot request an empty
    // string as data.
    return FakeMachine::setOperationResult(udi, op, code,
                                           errorData.isEmpty() ? QVariant() : QVariant(errorData),
                                           delay);
}

bool LocalControl::clearOperationResult(const QString &udi, const QString &operation)
{
    FakeMachine::Operation op;
    // The && keeps op from being read when the name is unknown.
    return operationFromName(operation, &op) && FakeMachine::clearOperationResult(udi, op);
}

bool LocalControl::pressEjectButton(const QString &udi)
{
    return FakeMachine::pressEjectButton(udi);
}

bool LocalControl::setup(const QString &udi)
{
    // The pointer is null when the device does not offer StorageAccess. False thus means either
    // that or that setup() itself returned false.
    auto *access = Device(udi).as<Corvane::StorageAccess>();
    return access && access->setup();
}

bool LocalControl::teardown(const QString &udi)
{
    auto *access = Device(udi).as<Corvane::StorageAccess>();
    return access && access->teardown();
}

bool LocalControl::eject(const QString &udi)
{
    // As with setup(), false stands for a missing interface as well as for an eject() that
    // returned false.
    auto *drive = Device(udi).as<Corvane::OpticalDrive>();
    return drive && drive->eject();
}

bool LocalControl::addDevice(const QString &udi, const QVariantMap &properties, QString *error)
{
    return FakeMachine::addDevice(udi, properties, error);
}

QStringList LocalControl::addDevices(const QString &fragment, QString *error)
{
    return FakeMachine::addDevices(fragment, error);
}

bool LocalControl::removeDevice(const QString &udi)
{
    return FakeMachine::removeDevice(udi);
}
