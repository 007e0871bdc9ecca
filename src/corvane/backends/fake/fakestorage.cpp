// SPDX-License-Identifier: MIT
#include "fakestorage.h"

#include "fakemanager.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <functional>

namespace Corvane {
namespace Backends {
namespace Fake {

using Drive = Corvane::StorageDrive;

// The constructor only hands the device on. No property is copied here, so each getter below reads
// its key again when called.
FakeStorage::FakeStorage(FakeDevice *device)
    : FakeBlock(device)
{
}

FakeStorage::~FakeStorage() = default;

Drive::Bus FakeStorage::bus() const
{
    // The property holds a name, and readName() maps it to the enum value.
    return readName<Drive::Bus>(Key::Bus);
}

Drive::DriveType FakeStorage::driveType() const
{
    // No text stands for Xd.
    return readName<Drive::DriveType>(Key::DriveType);
}

bool FakeStorage::isRemovable() const
{
    return readBool(Key::Removable);
}

bool FakeStorage::isHotpluggable() const
{
    return readBool(Key::Hotpluggable);
}

// A drive that is also a volume may have a size of its own beside the volume's "size".
qulonglong FakeStorage::size() const
{
    const QVariant own = readOwnValue(Key::DriveOwnSize);
    return own.isValid() ? toULongLong(own) : readULongLong(Key::DriveSize);
}

QDateTime FakeStorage::timeDetected() const
{
    return readDateTime(Key::TimeDetected);
}

QDateTime FakeStorage::timeMediaDetected() const
{
    return readDateTime(Key::TimeMediaDetected);
}

bool FakeStorage::canPowerOff() const
{
    return readBool(Key::CanPowerOff);
}

// One removal at a time, as a busy backend would; the outcome is lost with this object when
// the device goes away before it.
bool FakeStorage::safelyRemove()
{
    if (m_removing || hostDevice()->isBroken())
        return false;
    const FakeDevice::OperationResult result =
            hostDevice()->operationResult(FakeDevice::SafelyRemove);
    m_removing = true;
    Q_EMIT safelyRemoveRequested(hostDevice()->udi());
    QTimer::singleShot(result.delay, this, [this, result] { finishRemoval(result); });
    return true;
}

void FakeStorage::finishRemoval(const FakeDevice::OperationResult &result)
{
    m_removing = false;
    // Every unmount and unplug below runs the application's slots, which may take the drive
    // out; this object and the facades that would relay the outcome then are gone.
    const QPointer<FakeStorage> self(this);
    const QString udi = hostDevice()->udi();
    const QPointer<FakeManager> machine = qobject_cast<FakeManager *>(hostDevice()->machine());
    Corvane::ErrorType error = result.error;
    QVariant errorData = result.errorData;
    const bool powerOff = canPowerOff();
    if (error == Corvane::NoError) {
        if (hostDevice()->isBroken() || !machine) {
            error = Corvane::OperationFailed;
            errorData = QStringLiteral("the device is broken");
        } else if (!powerOff && !isRemovable()) {
            error = Corvane::OperationFailed;
            errorData = QStringLiteral("the drive can neither be powered off nor have its "
                                       "medium ejected");
        } else {
            error = releaseChildren(machine, &errorData);
            if (!self)
                return;
        }
    }
    if (error != Corvane::NoError || !powerOff) {
        if (error == Corvane::NoError) {
            const QStringList media = machine->childUdis(udi);
            for (const QString &medium : media)
                machine->unplug(medium, FakeManager::WithChildren);
            if (!self)
                return;
        }
        Q_EMIT safelyRemoveDone(error, errorData, udi);
        return;
    }
    // This object goes with the drive, and so do the facades that would relay the outcome:
    // the outcome comes first. A receiver may have taken the drive out already.
    Q_EMIT safelyRemoveDone(Corvane::NoError, QVariant(), udi);
    if (machine && machine->lookupDevice(udi))
        machine->unplug(udi, FakeManager::WithChildren);
}

Corvane::ErrorType FakeStorage::releaseChildren(FakeManager *machine, QVariant *errorData)
{
    // Below the drive, each device after the devices below it, so that a container's clear
    // side is unmounted before the container is locked.
    QStringList below;
    QSet<QString> seen;
    const std::function<void(const QString &)> collect = [&](const QString &parent) {
        const QStringList children = machine->childUdis(parent);
        for (const QString &child : children) {
            if (seen.contains(child))
                continue; // a parent cycle
            seen.insert(child);
            collect(child);
            below.append(child);
        }
    };
    collect(hostDevice()->udi());

    const QString &mounted = keyText(Key::Mounted);
    for (const QString &udi : std::as_const(below)) {
        FakeDevice *device = machine->lookupDevice(udi);
        if (!device || !device->hasInterface(Corvane::DeviceInterface::StorageAccess)
            || !device->propertyExists(mounted) || !toBool(device->property(mounted)))
            continue;
        if (!device->setProperty(mounted, false)) {
            *errorData = QStringLiteral("%1 is broken and cannot be unmounted").arg(udi);
            return Corvane::OperationFailed;
        }
    }
    const QString &usage = keyText(Key::Usage);
    for (const QString &udi : std::as_const(below)) {
        FakeDevice *device = machine->lookupDevice(udi);
        if (!device || !device->hasInterface(Corvane::DeviceInterface::StorageVolume)
            || !device->propertyExists(usage)
            || device->property(usage).toString() != QLatin1String("encrypted"))
            continue;
        const QStringList clearSides = machine->childUdis(udi);
        for (const QString &side : clearSides)
            machine->unplug(side, FakeManager::WithChildren);
    }
    return Corvane::NoError;
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
