// SPDX-License-Identifier: MIT
#include "device.h"
#include "device_p.h"

#include "devicemanager_p.h"
#include "deviceinterface_p.h"
#include "interfacetype_p.h"

#include <corvane/contracts/device.h>
#include <corvane/contracts/devicemanager.h>

namespace Corvane {

// Connects value-like device handles to the backend object that answers for a UDI. A handle
// forwards its questions through its shared part to the backend device, and gets a
// default-constructed value when either is gone. Interface facades are created on first request
// and cached in the part until the backend is replaced, is destroyed or the part dies. While the
// cache has entries it holds one reference on the part, so the part outlives its last handle.
DevicePrivate::DevicePrivate(const QString &udi)
    : QObject(nullptr)
    , m_udi(udi)
{
}

DevicePrivate::~DevicePrivate()
{
    detachBackend();
}

Ifaces::Device *DevicePrivate::backendDevice() const
{
    return qobject_cast<Ifaces::Device *>(m_backend.data());
}

// The new backend is in place before the old facades go, so code run by their destruction already
// sees the new state.
void DevicePrivate::attachBackend(QObject *object)
{
    deleteBackend();
    m_backend = object;
    dropInterfaces(true);
}

void DevicePrivate::dropInterfaces(bool scheduleDeletion)
{
    // An empty map holds no reference, so returning here keeps the count balanced.
    if (m_interfaces.isEmpty())
        return;
    // Take the map first: destroying a facade may run user code that reaches this part again.
    const auto interfaces = std::exchange(m_interfaces, {});
    for (const QPointer<DeviceInterface> &iface : interfaces)
        delete iface.data();
    // Gives back the cache's single reference. With one handle left the count goes from 2 to 1 and
    // the part stays; with none it goes from 1 to 0 and deletion waits for the event loop, since
    // callers up the stack may still be using this part. The destructor passes false because the
    // part is already being deleted.
    if (!ref.deref() && scheduleDeletion) {
        m_deletionPending = true;
        deleteLater();
    }
}

void DevicePrivate::detachBackend()
{
    deleteBackend();
    dropInterfaces(false);
}

void DevicePrivate::deleteBackend()
{
    if (QObject *old = m_backend.data()) {
        // Disconnecting first keeps the delete below from re-entering through
        // onBackendDestroyed(); clearing the pointer makes the device invalid before the old
        // object's destructor runs.
        disconnect(old, nullptr, this, nullptr);
        m_backend = nullptr;
        delete old;
    }
}

DeviceInterface *DevicePrivate::cachedInterface(DeviceInterface::Type type) const
{
    return m_interfaces.value(type).data();
}

void DevicePrivate::cacheInterface(DeviceInterface::Type type, DeviceInterface *iface)
{
    // The backend object is watched only while facades hang on it: without them, its
    // destruction from outside has nothing to drop, and the guarded pointer alone turns the
    // device invalid. Most handles never get a facade, and a connection costs more memory than
    // the handle's part.
    if (m_interfaces.isEmpty()) {
        // One reference covers the whole map: three cached facades still count once, matching the
        // single deref in dropInterfaces().
        ref.ref();
        if (QObject *backend = m_backend.data())
            connect(backend, &QObject::destroyed, this, &DevicePrivate::onBackendDestroyed);
    }
    m_interfaces.insert(type, iface);
}

void DevicePrivate::onBackendDestroyed()
{
    // The guarded pointer is already null when destroyed() is emitted, so this deletes nothing
    // twice and just drops the facades.
    attachBackend(nullptr);
}

DeviceInterface *DevicePrivate::interface(DeviceInterface::Type type)
{
    Ifaces::Device *device = backendDevice();
    if (!device)
        return nullptr;
    // A facade destroyed elsewhere reads as null here and is built again.
    if (DeviceInterface *cached = cachedInterface(type))
        return cached;
    QObject *backendInterface = device->makeInterface(type);
    if (!backendInterface)
        return nullptr;
    DeviceInterface *facade = createFacade(type, backendInterface);
    if (!facade)
        return nullptr;
    cacheInterface(type, facade);
    facade->d_ptr->setOwningDevicePrivate(this);
    return facade;
}

// Builds and caches the facade if there is none yet, so asking for the backend object has that
// side effect.
QObject *DevicePrivate::interfaceBackendObject(DeviceInterface::Type type)
{
    DeviceInterface *facade = interface(type);
    return facade ? facade->d_ptr->backendObject() : nullptr;
}

DeviceInterface *DevicePrivate::createFacade(DeviceInterface::Type type, QObject *backendObject)
{
    const InterfaceType *entry = InterfaceType::find(type);
    // The object must implement the contract named by the type's table row; a mismatch yields null
    // instead of a facade over the wrong object.
    if (!backendObject || !entry || !backendObject->qt_metacast(entry->interfaceId))
        return nullptr;
    return entry->createFacade(backendObject);
}

namespace {

// Known by name before any handle exists, so that signals carrying handles can be queued.
const int deviceTypeId = qRegisterMetaType<Corvane::Device>("Corvane::Device");

} // namespace

Device::Device(const QString &udi)
    : Device(DeviceManagerPrivate::self()->privateForUdi(udi))
{
}

Device::Device(DevicePrivate *part)
    : d(part)
{
}

Device::Device(const Device &device) = default;

Device::Device(Device &&device) noexcept = default;

Device &Device::operator=(const Device &device) = default;

Device::~Device() = default;

// A handle that has been moved from holds no part and answers as the null device.

bool Device::equals(const Device &other) const
{
    return d == other.d || udi() == other.udi();
}

// Hashes the UDI alone to agree with equals(), where handles with different parts but the same UDI
// are equal.
size_t qHash(const Device &device, size_t seed) noexcept
{
    return qHash(device.udi(), seed);
}

bool Device::isValid() const
{
    Q_UNUSED(deviceTypeId);
    return d && d->backendObject() != nullptr;
}

QString Device::udi() const
{
    return d ? d->udi() : QString();
}

namespace {

template<typename R, typename Method>
R askBackend(const DevicePrivate *d, Method method)
{
    const Ifaces::Device *device = d ? d->backendDevice() : nullptr;
    return device ? (device->*method)() : R();
}

} // namespace

QString Device::parentUdi() const
{
    return askBackend<QString>(d.data(), &Ifaces::Device::parentUdi);
}

Device Device::parent() const
{
    return Device(parentUdi());
}

QString Device::vendor() const
{
    return askBackend<QString>(d.data(), &Ifaces::Device::vendor);
}

QString Device::product() const
{
    return askBackend<QString>(d.data(), &Ifaces::Device::product);
}

QString Device::icon() const
{
    return askBackend<QString>(d.data(), &Ifaces::Device::icon);
}

QStringList Device::emblems() const
{
    return askBackend<QStringList>(d.data(), &Ifaces::Device::emblems);
}

QString Device::displayName() const
{
    return askBackend<QString>(d.data(), &Ifaces::Device::displayName);
}

QString Device::description() const
{
    return askBackend<QString>(d.data(), &Ifaces::Device::description);
}

bool Device::isDeviceInterface(const DeviceInterface::Type &type) const
{
    const Ifaces::Device *device = d ? d->backendDevice() : nullptr;
    return device && device->hasInterface(type);
}

DeviceInterface *Device::asDeviceInterface(const DeviceInterface::Type &type)
{
    // as_const selects the const overload; without it this function would call itself forever.
    return const_cast<DeviceInterface *>(std::as_const(*this).asDeviceInterface(type));
}

const DeviceInterface *Device::asDeviceInterface(const DeviceInterface::Type &type) const
{
    return d ? d->interface(type) : nullptr;
}

} // namespace Corvane
