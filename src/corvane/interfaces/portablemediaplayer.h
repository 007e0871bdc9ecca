// SPDX-License-Identifier: MIT
#ifndef CORVANE_PORTABLEMEDIAPLAYER_H
#define CORVANE_PORTABLEMEDIAPLAYER_H

#include <Corvane/deviceinterface.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace Corvane {

/*!
    \class Corvane::PortableMediaPlayer
    A portable media player: the protocols that reach its content and the drivers that handle
    them.
*/
class CORVANE_EXPORT PortableMediaPlayer : public DeviceInterface
{
    Q_OBJECT
    Q_PROPERTY(QStringList supportedProtocols READ supportedProtocols)
    Q_PROPERTY(QStringList supportedDrivers READ supportedDrivers)
public:
    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::PortableMediaPlayer; }

    /*! The protocols that reach the player's content; an empty list when the backend is gone. */
    QStringList supportedProtocols() const;
    /*! The drivers that handle \a protocol (any protocol when it is null); an empty list when
        the backend is gone. */
    QStringList supportedDrivers(QString protocol = QString()) const;
    /*! The opaque handle \a driver needs to reach the player; an invalid QVariant when the
        backend is gone. */
    QVariant driverHandle(const QString &driver) const;

private:
    explicit PortableMediaPlayer(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

#endif
