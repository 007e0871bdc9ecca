// SPDX-License-Identifier: MIT
#ifndef CORVANE_DEVICE_H
#define CORVANE_DEVICE_H

#include <Corvane/deviceinterface.h>

#include <QtCore/QExplicitlySharedDataPointer>
#include <QtCore/QList>
#include <QtCore/QSharedData>
#include <QtCore/QStringList>

namespace Corvane {

class DevicePrivate;
class Predicate;

/*!
    \class Corvane::Device
    A cheap, copyable handle of one device, named by its UDI.

    All handles of one UDI in one thread share one private part; handles must not be passed
    between threads. When the device is unknown or has been removed, isValid() is false and every
    accessor answers a null string or an empty list.

    Device is a Qt value type: handles compare equal when they name the same UDI, hash by UDI
    (qHash()), swap and move without touching the shared part, and are registered with the
    meta-type system as "Corvane::Device", so that they travel in QVariant and in queued
    connections within their thread. A handle moved into a new one becomes the null device; a
    move assignment swaps the two handles.
*/
class CORVANE_EXPORT Device
{
public:
    /*! The handle of \a udi in the calling thread; an empty UDI gives the null device. */
    explicit Device(const QString &udi = QString());
    Device(const Device &device);
    Device(Device &&device) noexcept;
    Device &operator=(const Device &device);
    Device &operator=(Device &&device) noexcept
    {
        swap(device);
        return *this;
    }
    ~Device();

    /*! Exchanges this handle with \a other. */
    void swap(Device &other) noexcept { d.swap(other.d); }

    /*! True when both handles name the same UDI. */
    friend bool operator==(const Device &a, const Device &b) { return a.equals(b); }
    friend bool operator!=(const Device &a, const Device &b) { return !a.equals(b); }

    /*! True while a backend answers for this device. */
    bool isValid() const;
    /*! The UDI, also for an invalid device. */
    QString udi() const;
    /*! The parent's UDI; null for a root or invalid device. */
    QString parentUdi() const;
    /*! The parent's handle; the null device for a root device. */
    Device parent() const;
    QString vendor() const;
    QString product() const;
    /*! An icon name for the device. */
    QString icon() const;
    /*! Icon names to draw over icon(), such as "emblem-mounted". */
    QStringList emblems() const;
    QString displayName() const;
    QString description() const;

    /*! Whether the device offers \a type; false for an invalid device. */
    bool isDeviceInterface(const DeviceInterface::Type &type) const;
    /*! The facade of \a type, or null. The device owns it; it is destroyed when the device is
        removed, so do not keep the pointer past DeviceNotifier::deviceRemoved(). */
    DeviceInterface *asDeviceInterface(const DeviceInterface::Type &type);
    const DeviceInterface *asDeviceInterface(const DeviceInterface::Type &type) const;

    /*! The facade of the type of \a Facade, cast to it, or null. */
    template<class Facade>
    Facade *as()
    {
        return qobject_cast<Facade *>(asDeviceInterface(Facade::deviceInterfaceType()));
    }
    template<class Facade>
    const Facade *as() const
    {
        return qobject_cast<const Facade *>(asDeviceInterface(Facade::deviceInterfaceType()));
    }

    /*! Every device of every backend, in backend order. */
    static QList<Device> allDevices();
    /*! The devices offering \a type, only direct children of \a parentUdi when it is not
        empty. */
    static QList<Device> listFromType(const DeviceInterface::Type &type,
                                      const QString &parentUdi = QString());
    /*! The devices matching \a predicate, only direct children of \a parentUdi when it is not
        empty. Each device is listed once, ordered by backend and then by the smallest interface
        type of the predicate that it offers. An invalid predicate lists every device and
        ignores \a parentUdi. */
    static QList<Device> listFromQuery(const Predicate &predicate,
                                       const QString &parentUdi = QString());
    /*! The devices matching the predicate text \a predicate; an empty list when the text does
        not parse. */
    static QList<Device> listFromQuery(const QString &predicate,
                                       const QString &parentUdi = QString());
    /*! The device whose mounted file system holds \a path; the null device when none does. */
    static Device storageAccessFromPath(const QString &path);

private:
    explicit Device(DevicePrivate *part);
    bool equals(const Device &other) const;

    QExplicitlySharedDataPointer<DevicePrivate> d;
};

inline void swap(Device &a, Device &b) noexcept
{
    a.swap(b);
}

/*! Hashes \a device by its UDI, so that equal handles hash alike. */
CORVANE_EXPORT size_t qHash(const Device &device, size_t seed = 0) noexcept;

} // namespace Corvane

Q_DECLARE_TYPEINFO(Corvane::Device, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(Corvane::Device)

#endif
