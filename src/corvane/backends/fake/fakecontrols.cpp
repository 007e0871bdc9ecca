// SPDX-License-Identifier: MIT
#include "fakecontrols.h"

#include "fakedevice.h"

#include <corvane/device.h>
#include <corvane/fakemachine.h>
#include <corvane/interfaces/opticaldrive.h>
#include <corvane/interfaces/storageaccess.h>
#include <corvane/interfaces/storagedrive.h>

#include <QtCore/QJsonArray>

#include <iterator>
#include <limits>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

// A number of a request as an integer type: out-of-range values (and NaN) are clamped, as a
// plain conversion would be undefined.
template<typename Integer>
Integer clamped(double value)
{
    // NaN is the one value that differs from itself. It is caught first because both comparisons
    // below are false for it, so it would reach the conversion.
    if (!(value == value))
        return 0;
    if (value <= double(std::numeric_limits<Integer>::min()))
        return std::numeric_limits<Integer>::min();
    // The bound itself is included: the largest qlonglong, 2^63 - 1, becomes 2^63 as a double,
    // which no longer fits, so a value of exactly that must be clamped and not converted.
    if (value >= double(std::numeric_limits<Integer>::max()))
        return std::numeric_limits<Integer>::max();
    // What is left is in range and loses its fraction towards zero: 79.9 becomes 79 and -0.5
    // becomes 0.
    return Integer(value);
}

// A name's place here is its case number in setBatteryValue: "time-to-empty" at index 3 reaches
// case 3. A name added or moved needs the same change in that switch, or it sets another value.
const char *const batteryValueNameTable[] = {
        "present",     "capacity",           "power-supply", "time-to-empty", "time-to-full",
        "energy",      "energy-full",        "energy-full-design", "energy-rate", "voltage",
        "temperature", "remaining-time",     "rechargeable"};

// Compares the whole name, case included, and gives -1 for a name that is not in the table.
int batteryValueIndex(const QString &name)
{
    for (int i = 0; i < int(std::size(batteryValueNameTable)); ++i) {
        if (name == QLatin1String(batteryValueNameTable[i]))
            return i;
    }
    return -1;
}

// One battery control by its index in batteryValueNameTable.
bool setBatteryValue(const QString &udi, int which, double value)
{
    // The value arrives as a double whatever the control. The yes-or-no controls take any number
    // but 0 as true, the whole-number ones go through clamped (a capacity of 1e12 becomes the
    // largest int), and the rest pass it on unchanged.
    switch (which) {
    case 0:
        return FakeMachine::setBatteryPresent(udi, value != 0);
    case 1:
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

} // namespace

QStringList FakeControls::batteryValueNames()
{
    QStringList names;
    for (const char *name : batteryValueNameTable)
        names.append(QLatin1String(name));
    return names;
}

QJsonObject FakeControls::call(const QString &name, const QJsonObject &args)
{
    // An argument that is missing or of another JSON type is not refused here: it reads as an
    // empty string, 0 or false. A level sent as the string "80" therefore becomes 0, and a flag
    // sent as "true" in quotes becomes false.
    const QString udi = args.value(QStringLiteral("udi")).toString();
    const auto done = [](bool ok) { return QJsonObject{{QStringLiteral("ok"), ok}}; };
    const auto text = [&args](const char *key) {
        return args.value(QLatin1String(key)).toString();
    };
    const auto number = [&args](const char *key) {
        return args.value(QLatin1String(key)).toDouble();
    };
    const auto flag = [&args](const char *key) {
        return args.value(QLatin1String(key)).toBool();
    };

    if (name == QLatin1String("plug"))
        return done(FakeMachine::plug(udi));
    if (name == QLatin1String("unplug"))
        return done(FakeMachine::unplug(udi, flag("children") ? FakeMachine::WithChildren
                                                             : FakeMachine::DeviceOnly));
    if (name == QLatin1String("setProperty"))
        return done(FakeMachine::setProperty(udi, text("key"), text("value")));
    if (name == QLatin1String("removeProperty"))
        return done(FakeMachine::removeProperty(udi, text("key")));
    if (name == QLatin1String("lock"))
        return done(FakeMachine::lock(udi, text("reason")));
    if (name == QLatin1String("unlock"))
        return done(FakeMachine::unlock(udi));
    if (name == QLatin1String("setBroken"))
        return done(FakeMachine::setBroken(udi, flag("broken")));
    if (name == QLatin1String("raiseCondition"))
        return done(FakeMachine::raiseCondition(udi, text("condition"), text("reason")));
    if (name == QLatin1String("setChargeState"))
        return done(FakeMachine::setChargeState(udi, clamped<int>(number("state"))));
    if (name == QLatin1String("setChargeLevel"))
        return done(FakeMachine::setChargeLevel(udi, clamped<int>(number("level"))));
    if (name == QLatin1String("setBatteryValue")) {
        const QString key = text("name");
        const double value = number("value");
        // The index is checked before use, so an unknown name is answered with an error that
        // repeats it, rather than the bare false of the switch's default.
        if (const int which = batteryValueIndex(key); which >= 0)
            return done(setBatteryValue(udi, which, value));
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("error"), QStringLiteral("no battery value '%1'").arg(key)}};
    }
    if (name == QLatin1String("setOperationResult")
        || name == QLatin1String("clearOperationResult")) {
        // The index found here is converted straight to FakeMachine::Operation, so these names
        // must stand in the order of that enumeration's values, counted from 0.
        static const char *const operations[] = {"setup", "teardown", "eject", "safelyRemove"};
        int operation = -1;
        for (int i = 0; i < int(std::size(operations)); ++i) {
            if (text("operation") == QLatin1String(operations[i]))
                operation = i;
        }
        // Stays NoError for clearOperationResult, which needs no error name: the check of the name
        // below is made for setOperationResult alone.
        ErrorType error = NoError;
        if (operation < 0)
            return {{QStringLiteral("ok"), false},
                    {QStringLiteral("error"),
                     QStringLiteral("'%1' is not an operation; write setup, teardown or eject")
                             .arg(text("operation"))}};
        if (name == QLatin1String("setOperationResult")
            && !FakeDevice::errorFromName(text("error"), &error))
            return {{QStringLiteral("ok"), false},
                    {QStringLiteral("error"),
                     QStringLiteral("'%1' is not an error name; write one of NoError, "
                                    "PermissionDenied, DeviceBusy, OperationFailed, "
                                    "OperationCanceled, InvalidOption, DriverMissing")
                             .arg(text("error"))}};
        if (name == QLatin1String("clearOperationResult"))
            return done(FakeMachine::clearOperationResult(udi, FakeMachine::Operation(operation)));
        // A missing "errorData" is told apart from one that was sent: missing gives an invalid
        // QVariant, while anything sent, a JSON null too, is converted by toVariant.
        const QJsonValue data = args.value(QStringLiteral("errorData"));
        return done(FakeMachine::setOperationResult(udi, FakeMachine::Operation(operation), error,
                                                    data.isUndefined() ? QVariant()
                                                                       : data.toVariant(),
                                                    clamped<int>(number("delay"))));
    }
    if (name == QLatin1String("pressEjectButton"))
        return done(FakeMachine::pressEjectButton(udi));
    if (name == QLatin1String("setup") || name == QLatin1String("teardown")) {
        // The pointer is null when the device has no such interface; the && then answers false
        // without calling through it. The same holds for eject and safelyRemove below.
        auto *access = Device(udi).as<StorageAccess>();
        return done(access
                    && (name == QLatin1String("setup") ? access->setup() : access->teardown()));
    }
    if (name == QLatin1String("eject")) {
        auto *drive = Device(udi).as<OpticalDrive>();
        return done(drive && drive->eject());
    }
    if (name == QLatin1String("safelyRemove")) {
        auto *drive = Device(udi).as<StorageDrive>();
        return done(drive && drive->safelyRemove());
    }
    // Both additions share one reply. A fragment may bring several devices, a single addition at
    // most the one named by "udi", so the list of what was added serves both.
    if (name == QLatin1String("addDevices") || name == QLatin1String("addDevice")) {
        QString error;
        QStringList added;
        if (name == QLatin1String("addDevices")) {
            added = FakeMachine::addDevices(text("fragment"), &error);
        } else if (FakeMachine::addDevice(udi, args.value(QStringLiteral("properties"))
                                                       .toObject()
                                                       .toVariantMap(),
                                          &error)) {
            added.append(udi);
        }
        // One device added is enough for "ok" to be true; the error text is passed on only when
        // the list is empty.
        QJsonObject reply = done(!added.isEmpty());
        reply.insert(QStringLiteral("udis"), QJsonArray::fromStringList(added));
        if (added.isEmpty())
            reply.insert(QStringLiteral("error"), error);
        return reply;
    }
    if (name == QLatin1String("removeDevice"))
        return done(FakeMachine::removeDevice(udi));
    // An empty object means that no control has this name. Each branch above returns at least
    // "ok", and FakeControlServer::call relies on that to tell an unknown name from a control that
    // failed.
    return QJsonObject();
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
