// SPDX-License-Identifier: MIT
#ifndef CORVANE_CAMERA_H
#define CORVANE_CAMERA_H

#include <Corvane/deviceinterface.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace Corvane {

/*!
    \class Corvane::Camera
    A camera: the protocols that reach its pictures and the drivers that handle them.
*/
class CORVANE_EXPORT Camera : public DeviceInterface
{
    Q_OBJECT
    Q_PROPERTY(QStringList supportedProtocols READ supportedProtocols)
    Q_PROPERTY(QStringList supportedDrivers READ supportedDrivers)
public:
    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::Camera; }

    /*! The protocols that reach the camera's content; an empty list when the backend is gone. */
    QStringList supportedProtocols() const;
    /*! The drivers that handle \a protocol (any protocol when it is null); an empty list when
        the backend is gone. */
    QStringList supportedDrivers(QString protocol = QString()) const;
    /*! The opaque handle \a driver needs to reach the camera; an invalid QVariant when the
        backend is gone. */
    QVariant driverHandle(const QString &driver) const;

private:
    explicit Camera(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

#endif
