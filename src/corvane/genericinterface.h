// SPDX-License-Identifier: MIT
#ifndef CORVANE_GENERICINTERFACE_H
#define CORVANE_GENERICINTERFACE_H

#include <Corvane/deviceinterface.h>

#include <QtCore/QMap>
#include <QtCore/QVariant>

namespace Corvane {

/*!
    \class Corvane::GenericInterface
    An untyped view of a device: its raw named properties, and notifications when they change
    or when the device raises a condition.
*/
class CORVANE_EXPORT GenericInterface : public DeviceInterface
{
    Q_OBJECT
public:
    /*! How a property changed; the values of a change map. */
    enum PropertyChange : int { PropertyModified = 0, PropertyAdded = 1, PropertyRemoved = 2 };
    Q_ENUM(PropertyChange)

    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::GenericInterface; }

    /*! The value of property \a key; an invalid QVariant when the backend is gone. */
    QVariant property(const QString &key) const;
    /*! All properties, ordered by key; an empty map when the backend is gone. */
    QMap<QString, QVariant> allProperties() const;
    /*! Whether property \a key exists; false when the backend is gone. */
    bool propertyExists(const QString &key) const;

Q_SIGNALS:
    /*! Properties changed: each key of \a changes maps to a PropertyChange value. */
    void propertyChanged(const QMap<QString, int> &changes);
    /*! The device raised \a condition for \a reason. */
    void conditionRaised(const QString &condition, const QString &reason);

private:
    explicit GenericInterface(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

#endif
