// SPDX-License-Identifier: MIT
#include "fakedevice.h"
#include "fakechildindex.h"
#include "fakedevice_p.h"
#include "fakekeys.h"

#include "fakebattery.h"
#include "fakeblock.h"
#include "fakecamera.h"
#include "fakecdrom.h"
#include "fakegenericinterface.h"
#include "fakenetworkshare.h"
#include "fakeopticaldisc.h"
#include "fakeportablemediaplayer.h"
#include "fakeprocessor.h"
#include "fakestorage.h"
#include "fakestorageaccess.h"
#include "fakevolume.h"

#include <corvane/genericinterface.h>
#include <corvane/interfacetype_p.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaMethod>

#include <type_traits>

namespace Corvane {
namespace Backends {
namespace Fake {

using Type = Corvane::DeviceInterface::Type;

namespace {

// The parent UDI as parentUdi() gives it, read without adding an absent key.
QString storedParent(const FakePropertyStore &properties)
{
    // An absent parent reads as empty text, so a device without one is filed in the child index
    // under the empty udi.
    return properties.value(keyText(Key::Parent)).toString();
}

} // namespace

FakeDevice::FakeDevice(const QString &udi, const QMap<QString, QVariant> &propertyMap)
    : FakeDevice(udi, FakePropertyStore(propertyMap))
{
}

FakeDevice::FakeDevice(const QString &udi, FakePropertyStore properties)
    : FakeDevice(udi, std::move(properties), FakePropertyStore())
{
}

FakeDevice::FakeDevice(const QString &udi, FakePropertyStore properties, FakePropertyStore raw)
    : d(QSharedPointer<Private>::create())
{
    d->udi = udi;
    d->properties = std::move(properties);
    if (!raw.isEmpty())
        d->raw = std::make_unique<FakePropertyStore>(std::move(raw));
    // Only the ends are trimmed before the split: a blank after a comma spoils the next name.
    // An absent list is added with no value, as reading any absent key does. A list of items
    // names one type an item.
    const QVariant &list = d->properties[keyText(Key::Interfaces)];
    const QStringList names = list.metaType().id() == QMetaType::QStringList
            ? list.toStringList()
            : list.toString().simplified().split(QLatin1Char(','));
    for (const QString &name : names)
        d->addInterface(Corvane::DeviceInterface::stringToType(name));
    d->addInterface(Type::GenericInterface);
}

// A copy is a second handle on the same state: a property, lock or broken flag set through one is
// seen through the other. The copy gets no parent, so whoever makes it owns it.
FakeDevice::FakeDevice(const FakeDevice &device)
    : Corvane::Ifaces::Device(nullptr)
    , d(device.d)
{
}

FakeDevice::~FakeDevice() = default;

// The shared state's signals are relayed to a copy once something connects to the copy's
// signals. Most devices of a machine never get a listener, and two connections for each of
// them would cost more memory than the device's properties.
void FakeDevice::connectNotify(const QMetaMethod &signal)
{
    if (m_relaying)
        return;
    if (signal == QMetaMethod::fromSignal(&FakeDevice::propertyChanged)
        || signal == QMetaMethod::fromSignal(&FakeDevice::conditionRaised)) {
        // One flag serves both signals, so the first listener on either sets up both relays.
        // Without it a second listener would add another pair and each change would arrive twice.
        m_relaying = true;
        connect(d.data(), &Private::propertyChanged, this, &FakeDevice::propertyChanged);
        connect(d.data(), &Private::conditionRaised, this, &FakeDevice::conditionRaised);
    }
}

QString FakeDevice::udi() const
{
    return d->udi;
}

QString FakeDevice::parentUdi() const
{
    return property(keyText(Key::Parent)).toString();
}

QString FakeDevice::vendor() const
{
    return property(keyText(Key::Vendor)).toString();
}

QString FakeDevice::product() const
{
    return property(keyText(Key::Name)).toString();
}

// The description and the icon are derived unless the device names its own.
QString FakeDevice::description() const
{
    const QVariant own = storedValue(keyText(Key::Description));
    return own.isValid() ? own.toString() : product();
}

QString FakeDevice::icon() const
{
    // A device may name its own icon, as a recording of a real machine does; without one (or
    // with an empty one) the rules below decide.
    const QString own = storedValue(keyText(Key::Icon)).toString();
    if (!own.isEmpty())
        return own;
    if (parentUdi().isEmpty())
        return QStringLiteral("system");

    static const struct {
        Type type;
        const char *icon;
    } icons[] = {
        {Type::OpticalDrive, "cdrom-unmount"},
        {Type::PortableMediaPlayer, "ipod-unmount"},
        {Type::Camera, "camera-unmount"},
        {Type::Processor, "cpu"},
        {Type::StorageDrive, "hdd-unmount"},
        {Type::Block, "blockdevice"},
    };
    for (const auto &entry : icons) {
        if (hasInterface(entry.type))
            return QString::fromLatin1(entry.icon);
    }
    return QStringLiteral("hwinfo");
}

QStringList FakeDevice::emblems() const
{
    if (!hasInterface(Type::StorageAccess))
        return QStringList();
    // A missing property converts to false, so a storage access that says nothing about mounting
    // counts as unmounted.
    return {property(keyText(Key::Mounted)).toBool() ? QStringLiteral("emblem-mounted")
                                                   : QStringLiteral("emblem-unmounted")};
}

bool FakeDevice::hasInterface(const Type &type) const
{
    // A value without a name (11, 13, ...) is never offered, even when the list has an empty
    // item: only names of the type enumeration set a type.
    return d->offers(type);
}

namespace {

// The fake class behind each facade type.
struct FakeInterfaceClass
{
    Type type;
    // A plain function pointer is enough, since the lambda that fills it captures nothing.
    QObject *(*create)(FakeDevice *device);
};

// The row of FakeInterface, which implements the backend contract Contract.
template<class Contract, class FakeInterface>
FakeInterfaceClass fakeClass()
{
    static_assert(std::is_base_of_v<Contract, FakeInterface>,
                  "a fake class must implement the contract of its row");
    // The type is derived from the contract instead of being written beside it, so a row cannot
    // pair a class with the wrong type.
    return {InterfaceType::ofContract<Contract>(),
            [](FakeDevice *device) -> QObject * { return new FakeInterface(device); }};
}

// The table is built on first use, which keeps it independent of the order in which static objects
// are initialised. It feeds both servedTypes() and makeInterface(), so a new interface needs just
// one row here.
const QList<FakeInterfaceClass> &fakeClasses()
{
    static const QList<FakeInterfaceClass> classes = {
        fakeClass<Ifaces::GenericInterface, FakeGenericInterface>(),
        fakeClass<Ifaces::Processor, FakeProcessor>(),
        fakeClass<Ifaces::Block, FakeBlock>(),
        fakeClass<Ifaces::StorageAccess, FakeStorageAccess>(),
        fakeClass<Ifaces::StorageDrive, FakeStorage>(),
        fakeClass<Ifaces::OpticalDrive, FakeCdrom>(),
        fakeClass<Ifaces::StorageVolume, FakeVolume>(),
        fakeClass<Ifaces::OpticalDisc, FakeOpticalDisc>(),
        fakeClass<Ifaces::Camera, FakeCamera>(),
        fakeClass<Ifaces::PortableMediaPlayer, FakePortableMediaPlayer>(),
        fakeClass<Ifaces::Battery, FakeBattery>(),
        fakeClass<Ifaces::NetworkShare, FakeNetworkShare>(),
    };
    return classes;
}

} // namespace

QSet<Type> FakeDevice::servedTypes()
{
    static const QSet<Type> types = [] {
        QSet<Type> served;
        for (const FakeInterfaceClass &entry : fakeClasses())
            served.insert(entry.type);
        return served;
    }();
    return types;
}

// Makes a new object on each call; nothing is cached here. The result is null when the device does
// not offer the type, and also when it does but no row exists for it.
QObject *FakeDevice::makeInterface(const Type &type)
{
    if (!hasInterface(type))
        return nullptr;
    for (const FakeInterfaceClass &entry : fakeClasses()) {
        if (entry.type == type)
            return entry.create(this);
    }
    return nullptr;
}

QVariant FakeDevice::property(const QString &key) const
{
    // Reading an absent key adds it with no value. After that propertyExists() is true for it, and
    // setProperty() reports a modification instead of an addition; code that must not leave a
    // trace uses value() or contains().
    return d->properties[key];
}

QMap<QString, QVariant> FakeDevice::allProperties() const
{
    return d->properties.toMap();
}

QVariant FakeDevice::storedValue(const QString &key) const
{
    return d->properties.value(key);
}

QMap<QString, QVariant> FakeDevice::rawProperties() const
{
    return d->raw ? d->raw->toMap() : QMap<QString, QVariant>();
}

QVariant FakeDevice::genericProperty(const QString &key) const
{
    const QVariant raw = d->raw ? d->raw->value(key) : QVariant();
    return raw.isValid() ? raw : property(key);
}

QMap<QString, QVariant> FakeDevice::genericProperties() const
{
    QMap<QString, QVariant> all = d->properties.toMap();
    if (d->raw)
        all.insert(d->raw->toMap());
    return all;
}

bool FakeDevice::genericPropertyExists(const QString &key) const
{
    return (d->raw && d->raw->contains(key)) || d->properties.contains(key);
}

bool FakeDevice::propertyExists(const QString &key) const
{
    return d->properties.contains(key);
}

// Stores the value, keeps the child index in step and then tells the listeners. The old and new
// values are not compared, so storing the same value again still sends a signal.
bool FakeDevice::setProperty(const QString &key, const QVariant &value)
{
    if (d->broken)
        return false;
    // Decided before the insert, after which the key would always be present and each change would
    // look like a modification.
    const int change = d->properties.contains(key) ? Corvane::GenericInterface::PropertyModified
                                                   : Corvane::GenericInterface::PropertyAdded;
    const bool reparents = d->childIndex && key == keyText(Key::Parent);
    // The index needs the old parent to find the entry it has to move, and the insert below
    // overwrites it.
    const QString oldParent = reparents ? storedParent(d->properties) : QString();
    d->properties.insert(key, value);
    if (reparents)
        d->childIndex->move(d.data(), oldParent, storedParent(d->properties));
    // Sent after the index has moved, so that a listener asking for children sees the new tree. It
    // is the shared state that emits, so listeners on each copy hear it.
    Q_EMIT d->propertyChanged({{key, change}});
    return true;
}

bool FakeDevice::removeProperty(const QString &key)
{
    // Removing an absent key fails without a signal, unlike setting one, which succeeds.
    if (d->broken || !d->properties.contains(key))
        return false;
    const bool reparents = d->childIndex && key == keyText(Key::Parent);
    const QString oldParent = reparents ? storedParent(d->properties) : QString();
    d->properties.remove(key);
    // With its parent key gone the device moves under the empty udi; it is not taken out of the
    // index.
    if (reparents)
        d->childIndex->move(d.data(), oldParent, QString());
    Q_EMIT d->propertyChanged({{key, Corvane::GenericInterface::PropertyRemoved}});
    return true;
}

bool FakeDevice::lock(const QString &reason)
{
    // Locks do not nest: a second lock fails and leaves the first reason in place. A broken device
    // refuses both lock() and unlock(), so a lock held when it breaks stays until it is mended.
    if (d->broken || d->locked)
        return false;
    d->locked = true;
    d->lockReason = reason;
    return true;
}

bool FakeDevice::unlock()
{
    if (d->broken || !d->locked)
        return false;
    d->locked = false;
    d->lockReason = QString();
    return true;
}

bool FakeDevice::isLocked() const
{
    return d->locked;
}

QString FakeDevice::lockReason() const
{
    return d->lockReason;
}

void FakeDevice::setBroken(bool broken)
{
    // The flag makes setProperty(), removeProperty(), lock() and unlock() fail. Reading goes on as
    // before, and so do raised conditions and operation results.
    d->broken = broken;
}

bool FakeDevice::isBroken() const
{
    return d->broken;
}

// Moves the device from one index to another, or out of its index when given null. From then on
// the property setters keep the index current.
void FakeDevice::setChildIndex(FakeChildIndex *index)
{
    if (d->childIndex == index)
        return;
    // The device leaves the old index under the parent it is filed by now; this works because each
    // change of the parent was passed on to that index.
    if (d->childIndex)
        d->childIndex->remove(d.data(), storedParent(d->properties));
    d->childIndex = index;
    if (index)
        index->add(d.data(), storedParent(d->properties));
}

void FakeDevice::raiseCondition(const QString &condition, const QString &reason)
{
    Q_EMIT d->conditionRaised(condition, reason);
}

namespace {

const char *const operationKeys[] = {"setup", "teardown", "eject", "safelyRemove"};

} // namespace

// The key names of ErrorType, exactly: keyToValue() would also take a qualified name.
bool FakeDevice::errorFromName(const QString &name, Corvane::ErrorType *error)
{
    const QMetaEnum names = QMetaEnum::fromType<Corvane::ErrorType>();
    for (int i = 0; i < names.keyCount(); ++i) {
        if (name == QLatin1String(names.key(i))) {
            *error = Corvane::ErrorType(names.value(i));
            return true;
        }
    }
    return false;
}

QString FakeDevice::errorName(Corvane::ErrorType error)
{
    const char *key = QMetaEnum::fromType<Corvane::ErrorType>().valueToKey(int(error));
    return key ? QLatin1String(key) : QString::number(uint(error));
}

FakeDevice::OperationResult FakeDevice::operationResult(Operation operation) const
{
    // A result set by setOperationResult() replaces the properties completely; the two are not
    // merged. It is not used up by reading and stays until it is cleared.
    const auto set = d->results.constFind(operation);
    if (set != d->results.cend())
        return *set;

    // The keys are looked up before they are read: reading an absent key would add it.
    OperationResult result;
    // The prefix gives the keys: for "eject" they are ejectResult and ejectErrorData. The delay
    // key has no prefix, so the three operations share it.
    const QString prefix = QLatin1String(operationKeys[operation]);
    const QString resultKey = prefix + QLatin1String("Result");
    if (!d->properties.contains(resultKey))
        return result;
    // Set as soon as a result is named, even when that result is "NoError".
    result.asynchronous = true;
    // A text that names no error still makes the operation fail, as the checker reports.
    if (!errorFromName(d->properties.value(resultKey).toString(), &result.error))
        result.error = Corvane::OperationFailed;
    const QString dataKey = prefix + QLatin1String("ErrorData");
    if (d->properties.contains(dataKey))
        result.errorData = d->properties.value(dataKey);
    const QString delayKey = QStringLiteral("resultDelay");
    // Text that is no number counts as 0 and negative delays are raised to 0: "250" gives 250,
    // "-5" and "soon" both give 0.
    if (d->properties.contains(delayKey))
        result.delay = qMax(0, d->properties.value(delayKey).toString().toInt());
    return result;
}

void FakeDevice::setOperationResult(Operation operation, const OperationResult &result)
{
    OperationResult stored = result;
    // The same lower bound as for delays read from the properties, so operationResult() does not
    // return a negative delay from either source.
    stored.delay = qMax(0, stored.delay);
    d->results.insert(operation, stored);
}

void FakeDevice::clearOperationResult(Operation operation)
{
    // The device's own properties decide the result again from here on.
    d->results.remove(operation);
}

QObject *FakeDevice::machine() const
{
    return d->machine.data();
}

void FakeDevice::setMachine(QObject *machine)
{
    // Kept in the shared state, so copies of the device answer with the same machine.
    d->machine = machine;
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
