// SPDX-License-Identifier: MIT
#include "deviceroles_p.h"

#include <corvane/device.h>
#include <corvane/interfaces/battery.h>
#include <corvane/interfaces/opticaldrive.h>
#include <corvane/interfaces/storageaccess.h>
#include <corvane/interfaces/storagedrive.h>
#include <corvane/interfaces/storagevolume.h>
#include <corvane/models/devicemodel.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QSet>

namespace Corvane {
namespace DeviceRoles {

namespace {

using Type = DeviceInterface::Type;

// Turns a device into one row of role values and finds what differs between two such rows. One
// table pairs each role with its name, and its order is the order of roles(). snapshot() appends
// values in that order, while value() and changedRoles() rely on it to pair a position with a
// role. A model keeps the last snapshot of a device, answers single roles from it, and on a change
// takes a new one and passes both to changedRoles(). The value lists carry no role numbers, so a
// position has a meaning only through roles().
struct RoleName
{
    int role;
    const char *name;
};

// A new role needs an entry here and a case in roleValue(). With the entry alone it is offered to
// views, but its value is always invalid.
const RoleName roleTable[] = {
    {Qt::DisplayRole, "display"},
    {DeviceModel::UdiRole, "udi"},
    {DeviceModel::ParentUdiRole, "parentUdi"},
    {DeviceModel::VendorRole, "vendor"},
    {DeviceModel::ProductRole, "product"},
    {DeviceModel::DescriptionRole, "description"},
    {DeviceModel::IconRole, "icon"},
    {DeviceModel::EmblemsRole, "emblems"},
    {DeviceModel::InterfaceTypesRole, "interfaceTypes"},
    {DeviceModel::FilePathRole, "filePath"},
    {DeviceModel::AccessibleRole, "accessible"},
    {DeviceModel::IgnoredRole, "ignored"},
    {DeviceModel::SizeRole, "size"},
    {DeviceModel::LabelRole, "label"},
    {DeviceModel::FileSystemTypeRole, "fileSystemType"},
    {DeviceModel::RemovableRole, "removable"},
    {DeviceModel::ChargePercentRole, "chargePercent"},
    {DeviceModel::ChargeStateRole, "chargeState"},
    {DeviceModel::CanEjectRole, "canEject"},
    {DeviceModel::DeviceRole, "device"},
    {DeviceModel::CanSafelyRemoveRole, "canSafelyRemove"},
};

// The optical drive that ejects device: the device itself, or the drive its disc sits in.
bool canEject(const Device &device)
{
    // Only the direct parent of a disc is looked at, and only when the device itself is not an
    // optical drive.
    return device.isDeviceInterface(Type::OpticalDrive)
            || (device.isDeviceInterface(Type::OpticalDisc)
                && device.parent().isDeviceInterface(Type::OpticalDrive));
}

// Whether the drive that holds device (the device itself, or the nearest drive above it) can
// be removed safely: powered off, or its medium ejected.
bool canSafelyRemove(const Device &device)
{
    // The search includes the device itself, so a volume and the drive it sits on give the same
    // answer. Without a facade the result is false.
    const Device drive = DeviceRoles::holdingDrive(device);
    const auto *facade = drive.as<StorageDrive>();
    return facade && (facade->canPowerOff() || facade->isRemovable());
}

// The facades the typed roles read, looked up once per snapshot.
struct Facades
{
    // The pointers are borrowed and serve one snapshot() call. One is null when the device does
    // not offer that interface, so each use in roleValue() tests it first.
    explicit Facades(const Device &device)
        : access(device.as<StorageAccess>())
        , volume(device.as<StorageVolume>())
        , drive(device.as<StorageDrive>())
        , battery(device.as<Battery>())
    {
    }

    const StorageAccess *access;
    const StorageVolume *volume;
    const StorageDrive *drive;
    const Battery *battery;
};

// A role whose interface is missing gives an invalid QVariant and not a zero or an empty text. Two
// invalid values compare equal, so a role that does not apply is not reported as changed.
QVariant roleValue(const Device &device, const Facades &facades, int role)
{
    const auto *access = facades.access;
    const auto *volume = facades.volume;
    const auto *drive = facades.drive;
    const auto *battery = facades.battery;
    switch (role) {
    case Qt::DisplayRole:
        return device.displayName();
    case DeviceModel::UdiRole:
        return device.udi();
    case DeviceModel::ParentUdiRole:
        return device.parentUdi();
    case DeviceModel::VendorRole:
        return device.vendor();
    case DeviceModel::ProductRole:
        return device.product();
    case DeviceModel::DescriptionRole:
        return device.description();
    case DeviceModel::IconRole:
        return device.icon();
    case DeviceModel::EmblemsRole:
        return device.emblems();
    case DeviceModel::InterfaceTypesRole:
        return interfaceTypeNames(device);
    case DeviceModel::FilePathRole:
        return access ? QVariant(access->filePath()) : QVariant();
    case DeviceModel::AccessibleRole:
        return access ? QVariant(access->isAccessible()) : QVariant();
    case DeviceModel::IgnoredRole:
        return access ? QVariant(access->isIgnored()) : QVariant();
    case DeviceModel::SizeRole:
        // The volume goes first: a device that is both a volume and a drive shows the size of the
        // volume.
        if (volume)
            return volume->size();
        return drive ? QVariant(drive->size()) : QVariant();
    case DeviceModel::LabelRole:
        return volume ? QVariant(volume->label()) : QVariant();
    case DeviceModel::FileSystemTypeRole:
        return volume ? QVariant(volume->fsType()) : QVariant();
    case DeviceModel::RemovableRole:
        return drive ? QVariant(drive->isRemovable()) : QVariant();
    case DeviceModel::ChargePercentRole:
        return battery ? QVariant(battery->chargePercent()) : QVariant();
    case DeviceModel::ChargeStateRole:
        // The cast stores a plain int, which QML and item views can use without knowing the
        // enumeration type.
        return battery ? QVariant(int(battery->chargeState())) : QVariant();
    case DeviceModel::CanEjectRole:
        return canEject(device);
    case DeviceModel::DeviceRole:
        return QVariant::fromValue(device);
    case DeviceModel::CanSafelyRemoveRole:
        return canSafelyRemove(device);
    default:
        break;
    }
    return QVariant();
}

} // namespace

const QList<int> &roles()
{
    // Built once, on the first call, and shared by reference from then on, so positions stay the
    // same for the life of the program.
    static const QList<int> list = [] {
        QList<int> result;
        for (const auto &entry : roleTable)
            result.append(entry.role);
        return result;
    }();
    return list;
}

QHash<int, QByteArray> names()
{
    QHash<int, QByteArray> result;
    for (const auto &entry : roleTable)
        result.insert(entry.role, entry.name);
    return result;
}

QList<QVariant> snapshot(const Device &device)
{
    // The facades are looked up before the loop, so the roles that read the same interface share
    // one lookup.
    const Facades facades(device);
    QList<QVariant> values;
    values.reserve(roles().size());
    // A value is appended for every role, invalid ones included. Skipping one would shift all
    // later values onto the wrong roles.
    for (int role : roles())
        values.append(roleValue(device, facades, role));
    return values;
}

QVariant value(const QList<QVariant> &snapshot, int role)
{
    // indexOf() gives -1 for a role that is not in the table. The size test covers a snapshot that
    // was never filled: UdiRole is at position 1, and 1 < 0 fails for an empty list, so the answer
    // is an invalid QVariant.
    const qsizetype at = roles().indexOf(role);
    return at >= 0 && at < snapshot.size() ? snapshot.at(at) : QVariant();
}

QList<int> changedRoles(const QList<QVariant> &before, const QList<QVariant> &after)
{
    QList<int> changed;
    const QList<int> &all = roles();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // QList::value() gives an invalid QVariant past the end, so lists of unequal length can be
        // compared. Against an empty list, the roles with a valid value count as changed.
        if (before.value(i) != after.value(i))
            changed.append(all.at(i));
    }
    return changed;
}

Device holdingDrive(const Device &device)
{
    // A parent cycle of a described machine ends the walk where it comes back.
    QSet<QString> seen;
    Device at = device;
    // The walk ends above a root device, where the parent is invalid, or at a UDI met before. If A
    // names B as parent and B names A, it visits A and B, finds A in seen and returns an invalid
    // device.
    while (at.isValid() && !seen.contains(at.udi())) {
        if (at.isDeviceInterface(Type::StorageDrive))
            return at;
        seen.insert(at.udi());
        at = at.parent();
    }
    return Device();
}

QStringList interfaceTypeNames(const Device &device)
{
    const QMetaEnum types = QMetaEnum::fromType<DeviceInterface::Type>();
    QStringList names;
    // Walking the keys of the enumeration gives the names a fixed order, so two snapshots of an
    // unchanged device hold equal lists.
    for (int i = 0; i < types.keyCount(); ++i) {
        const auto type = Type(types.value(i));
        // Unknown and Last are enumerators but not interfaces a device can offer, so they are
        // passed over.
        if (type != Type::Unknown && type != Type::Last && device.isDeviceInterface(type))
            names.append(QString::fromLatin1(types.key(i)));
    }
    return names;
}

} // namespace DeviceRoles
} // namespace Corvane
