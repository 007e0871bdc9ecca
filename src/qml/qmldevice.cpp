// SPDX-License-Identifier: MIT
#include "qmldevice.h"

#include <Corvane/DeviceNotifier>
#include <Corvane/GenericInterface>
#include <Corvane/Battery>
#include <Corvane/OpticalDrive>
#include <Corvane/StorageAccess>
#include <Corvane/StorageDrive>
#include <Corvane/StorageVolume>

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaMethod>
#include <QtCore/QPointer>

using namespace Corvane;

namespace {

using Type = DeviceInterface::Type;

// The interface types with a name, Unknown and Last left out.
QList<Type> interfaceTypeList()
{
    // The list comes from the enum's own meta-object and keeps its key order, so attach() and
    // interfaceTypes() take up a newly declared type without a change here.
    const QMetaEnum types = QMetaEnum::fromType<Type>();
    QList<Type> list;
    for (int i = 0; i < types.keyCount(); ++i) {
        const auto type = Type(types.value(i));
        if (type != Type::Unknown && type != Type::Last)
            list.append(type);
    }
    return list;
}

// The optical drive that ejects device: the device itself, or the drive its disc sits in.
Device ejectingDrive(const Device &device)
{
    if (device.isDeviceInterface(Type::OpticalDrive))
        return device;
    // Only the direct parent is asked. A device that is neither the drive nor a disc directly
    // below one gets an invalid Device, which canEject() reads as false.
    if (device.isDeviceInterface(Type::OpticalDisc)
        && device.parent().isDeviceInterface(Type::OpticalDrive))
        return device.parent();
    return Device();
}

// The drive that holds device: the device itself, or the nearest drive above it. A parent
// cycle of a described machine ends the walk where it comes back.
Device holdingDrive(const Device &device)
{
    // With parents A to B to A and no drive among them, the walk notes A and B, finds A in seen
    // and gives up with an invalid Device. Without the list it would circle forever.
    QStringList seen;
    Device at = device;
    while (at.isValid() && !seen.contains(at.udi())) {
        if (at.isDeviceInterface(Type::StorageDrive))
            return at;
        seen.append(at.udi());
        at = at.parent();
    }
    return Device();
}

} // namespace

QmlDevice::QmlDevice(QObject *parent)
    : QObject(parent)
{
    auto *notifier = DeviceNotifier::instance();
    connect(notifier, &DeviceNotifier::deviceAdded, this, [this](const QString &udi) {
        if (udi != m_device.udi())
            return;
        // A new handle: the one held so far belongs to the device that was unplugged.
        m_device = Device(udi);
        attach();
        refresh();
    });
    // m_device is kept here: its udi is what the deviceAdded handler compares when the device
    // returns.
    connect(notifier, &DeviceNotifier::deviceRemoved, this, [this](const QString &udi) {
        if (udi == m_device.udi())
            refresh();
    });
    // The baseline for the first refresh(): without it every property would differ from an invalid
    // QVariant and be announced, changed or not.
    m_values = snapshot();
}

QmlDevice::~QmlDevice() = default;

QString QmlDevice::udi() const
{
    return m_device.udi();
}

// The getters read m_device directly and not m_values, so a handler of udiChanged already sees the
// new device's values. The other change signals follow from refresh(), which compares with the
// values of the previous device. Setting the same udi again does nothing.
void QmlDevice::setUdi(const QString &udi)
{
    if (udi == m_device.udi())
        return;
    m_device = Device(udi);
    attach();
    Q_EMIT udiChanged();
    refresh();
}

// Every signal of every facade of the device (QObject's own left out) says that a value may
// have changed; refresh() finds out which.
void QmlDevice::attach()
{
    // The signals are known only at run time, so the connection needs refresh() as a QMetaMethod.
    // indexOfSlot() finds it only while it is declared as a slot, and as it takes no arguments it
    // fits a signal of any signature.
    static const QMetaMethod relay = [] {
        const QMetaObject &meta = QmlDevice::staticMetaObject;
        return meta.method(meta.indexOfSlot("refresh()"));
    }();
    // A QPointer turns null when its facade is destroyed. Dropping those entries keeps the lists
    // from growing with each replugging.
    m_watched.removeAll(nullptr);
    m_removalWatched.removeAll(nullptr);
    for (Type type : interfaceTypeList()) {
        DeviceInterface *facade = m_device.isDeviceInterface(type)
                ? m_device.asDeviceInterface(type)
                : nullptr;
        // attach() runs repeatedly on the same device, and Qt cannot detect duplicate connections
        // to lambdas. A facade connected twice would forward each outcome twice.
        if (!facade || m_watched.contains(facade))
            continue;
        m_watched.append(facade);
        const QMetaObject *meta = facade->metaObject();
        // Method indexes count inherited methods too, so starting after QObject's covers the
        // signals of every class between QObject and the concrete facade.
        for (int m = QObject::staticMetaObject.methodCount(); m < meta->methodCount(); ++m) {
            const QMetaMethod signal = meta->method(m);
            if (signal.methodType() == QMetaMethod::Signal)
                connect(facade, signal, this, relay);
        }
        // The loop above has already connected these signals to refresh(). Slots run in the order
        // of connection, so within one thread the property changes are announced before the
        // outcome is forwarded.
        if (auto *access = qobject_cast<StorageAccess *>(facade)) {
            connect(access, &StorageAccess::setupDone, this,
                    [this](ErrorType error, const QVariant &data) {
                        Q_EMIT setupDone(int(error), data);
                    });
            connect(access, &StorageAccess::teardownDone, this,
                    [this](ErrorType error, const QVariant &data) {
                        Q_EMIT teardownDone(int(error), data);
                    });
        }
    }
    Device drive = ejectingDrive(m_device);
    if (auto *optical = drive.as<OpticalDrive>(); optical && !m_watched.contains(optical)) {
        m_watched.append(optical);
        connect(optical, &OpticalDrive::ejectDone, this,
                [this](ErrorType error, const QVariant &data) {
                    Q_EMIT ejectDone(int(error), data);
                });
    }
    // The drive's facade is watched apart from the device's own, which may be the same.
    Device holder = holdingDrive(m_device);
    if (auto *storage = holder.as<StorageDrive>(); storage && !m_removalWatched.contains(storage)) {
        m_removalWatched.append(storage);
        connect(storage, &StorageDrive::safelyRemoveDone, this,
                [this](ErrorType error, const QVariant &data) {
                    Q_EMIT safelyRemoveDone(int(error), data);
                });
    }
}

// Value i belongs to property propertyOffset() + i, the pairing refresh() depends on. The offset
// leaves out QObject's objectName, and staticMetaObject keeps properties added by a derived type
// out of the list.
QVariantList QmlDevice::snapshot() const
{
    const QMetaObject &meta = QmlDevice::staticMetaObject;
    QVariantList values;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        values.append(meta.property(i).read(this));
    return values;
}

void QmlDevice::refresh()
{
    const QVariantList values = snapshot();
    // The new values are stored before any signal goes out, so a handler that leads back into
    // refresh() compares with them and does not announce the same change again.
    const QVariantList before = std::exchange(m_values, values);
    const QMetaObject &meta = QmlDevice::staticMetaObject;
    for (int i = 0; i < values.size(); ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        // udiChanged is emitted by setUdi() alone.
        if (values.at(i) != before.value(i) && qstrcmp(property.name(), "udi") != 0)
            property.notifySignal().invoke(this);
    }
}

// Gives null when the device lacks the interface; the getters below turn that into their default.
// The const getters use it, while setup() and teardown() need a mutable facade and ask m_device
// themselves.
template<class Facade>
const Facade *QmlDevice::facade() const
{
    return m_device.as<Facade>();
}

bool QmlDevice::isValid() const
{
    return m_device.isValid();
}

QString QmlDevice::parentUdi() const
{
    return m_device.parentUdi();
}

QString QmlDevice::vendor() const
{
    return m_device.vendor();
}

QString QmlDevice::product() const
{
    return m_device.product();
}

QString QmlDevice::description() const
{
    return m_device.description();
}

QString QmlDevice::displayName() const
{
    return m_device.displayName();
}

QString QmlDevice::icon() const
{
    return m_device.icon();
}

QStringList QmlDevice::emblems() const
{
    return m_device.emblems();
}

QStringList QmlDevice::interfaceTypes() const
{
    QStringList names;
    for (Type type : interfaceTypeList()) {
        if (m_device.isDeviceInterface(type))
            names.append(DeviceInterface::typeToString(type));
    }
    return names;
}

// The map is compared as a whole in refresh(), so one changed entry announces all of it.
QVariantMap QmlDevice::properties() const
{
    const auto *generic = facade<GenericInterface>();
    return generic ? generic->allProperties() : QVariantMap();
}

bool QmlDevice::isAccessible() const
{
    const auto *access = facade<StorageAccess>();
    return access && access->isAccessible();
}

QString QmlDevice::filePath() const
{
    const auto *access = facade<StorageAccess>();
    return access ? access->filePath() : QString();
}

bool QmlDevice::isIgnored() const
{
    const auto *access = facade<StorageAccess>();
    return access && access->isIgnored();
}

bool QmlDevice::isEncrypted() const
{
    const auto *access = facade<StorageAccess>();
    return access && access->isEncrypted();
}

// Not simply the opposite of canTeardown(): a device without StorageAccess answers false to both.
bool QmlDevice::canSetup() const
{
    const auto *access = facade<StorageAccess>();
    return access && !access->isAccessible();
}

bool QmlDevice::canTeardown() const
{
    const auto *access = facade<StorageAccess>();
    return access && access->isAccessible();
}

bool QmlDevice::canEject() const
{
    return ejectingDrive(m_device).isValid();
}

// Either property is enough, and the drive may be several levels up, so a volume answers for the
// disk that holds it.
bool QmlDevice::canSafelyRemove() const
{
    const auto *drive = holdingDrive(m_device).as<StorageDrive>();
    return drive && (drive->canPowerOff() || drive->isRemovable());
}

QString QmlDevice::label() const
{
    const auto *volume = facade<StorageVolume>();
    return volume ? volume->label() : QString();
}

QString QmlDevice::fileSystemType() const
{
    const auto *volume = facade<StorageVolume>();
    return volume ? volume->fsType() : QString();
}

// A device that is both volume and drive reports the volume's size, even if that is 0.
qulonglong QmlDevice::size() const
{
    if (const auto *volume = facade<StorageVolume>())
        return volume->size();
    if (const auto *drive = facade<StorageDrive>())
        return drive->size();
    return 0;
}

// -1 keeps a missing battery apart from an empty one, which reads 0.
int QmlDevice::chargePercent() const
{
    const auto *battery = facade<Battery>();
    return battery ? battery->chargePercent() : -1;
}

int QmlDevice::chargeState() const
{
    const auto *battery = facade<Battery>();
    return battery ? int(battery->chargeState()) : -1;
}

bool QmlDevice::setup()
{
    auto *access = m_device.as<StorageAccess>();
    return access && access->setup();
}

bool QmlDevice::teardown()
{
    auto *access = m_device.as<StorageAccess>();
    return access && access->teardown();
}

bool QmlDevice::eject()
{
    Device drive = ejectingDrive(m_device);
    auto *optical = drive.as<OpticalDrive>();
    return optical && optical->eject();
}

bool QmlDevice::safelyRemove()
{
    // The parents may have changed since the last attach(), so the current holding drive is
    // connected before the request, in time for its safelyRemoveDone.
    attach();
    auto *drive = holdingDrive(m_device).as<StorageDrive>();
    return drive && drive->safelyRemove();
}

QString QmlDevice::errorDescription(int error) const
{
    // The namespace must be spelled out, since the plain name would find this method first.
    return error < 0 ? QString() : Corvane::errorDescription(ErrorType(error));
}
