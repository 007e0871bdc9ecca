// SPDX-License-Identifier: MIT
#ifndef CORVANE_DEVICEINTERFACE_H
#define CORVANE_DEVICEINTERFACE_H

#include <QtCore/QObject>
#include <QtCore/QString>

#include <Corvane/corvane_export.h>

namespace Corvane {

Q_NAMESPACE_EXPORT(CORVANE_EXPORT)

class DeviceInterfacePrivate;
class DevicePrivate;

/*!
    Error codes carried by the asynchronous *Done signals of storage access, optical drives and
    storage drives. The type is 32 bits wide and unsigned; it is a meta-enum of the namespace
    (QMetaEnum::fromType<Corvane::ErrorType>() gives the key names) and is registered with the
    meta-type system under "Corvane::ErrorType" when the library is loaded, so it can travel
    over queued connections. errorDescription() gives a translated text for each value.
*/
enum ErrorType : quint32 {
    NoError = 0,
    PermissionDenied = 1,
    DeviceBusy = 2,
    OperationFailed = 3,
    OperationCanceled = 4,
    InvalidOption = 5,
    DriverMissing = 6,
};
Q_ENUM_NS(ErrorType)

/*!
    A translated sentence for people that says what \a error means ("The device is busy"), in
    the language of the catalogs installed at start-up; a null string for a value that is no
    enumerator of ErrorType. The key name, for logs and machine-readable output, comes from
    QMetaEnum::fromType<Corvane::ErrorType>().valueToKey().
*/
CORVANE_EXPORT QString errorDescription(ErrorType error);

/*!
    \class Corvane::DeviceInterface
    Base class of every typed view (facade) of a device.

    A facade keeps no data: every getter asks the backend object behind it at the moment of the
    call. When that object is gone, isValid() is false and every getter answers its documented
    default. Facades are handed out by Device::asDeviceInterface(); applications never create them.
*/
class CORVANE_EXPORT DeviceInterface : public QObject
{
    Q_OBJECT
public:
    /*! The kinds of typed views a device can offer. 11 and 13 are unused; Last is a bound.
        The underlying type is int, so that -1 (the answer of stringToType() for an unknown
        name) and other values without an enumerator are valid values of the type. */
    enum Type : int {
        Unknown = 0,
        GenericInterface = 1,
        Processor = 2,
        Block = 3,
        StorageAccess = 4,
        StorageDrive = 5,
        OpticalDrive = 6,
        StorageVolume = 7,
        OpticalDisc = 8,
        Camera = 9,
        PortableMediaPlayer = 10,
        Battery = 12,
        NetworkShare = 14,
        Last = 0xffff
    };
    Q_ENUM(Type)

    /*! Destroys the facade and, if it is still alive, the backend object behind it. */
    ~DeviceInterface() override;

    /*! True while the backend object behind this facade exists. */
    bool isValid() const;

    /*! The enumerator name of \a type ("Battery", "Last"); a null string for 11, 13 and
        any other value without an enumerator. */
    static QString typeToString(Type type);

    /*! The value whose enumerator name equals \a type exactly (case-sensitive); -1 otherwise. */
    static Type stringToType(const QString &type);

    /*! A translated, human-readable name of \a type; a null string for Last, 11, 13 and any
        other value without an enumerator. */
    static QString typeDescription(Type type);

protected:
    DeviceInterface(DeviceInterfacePrivate &dd, QObject *backendObject);
    void connectNotify(const QMetaMethod &signal) override;

    DeviceInterfacePrivate *d_ptr;
    Q_DECLARE_PRIVATE(DeviceInterface)

private:
    Q_DISABLE_COPY_MOVE(DeviceInterface)
    friend class DevicePrivate;
};

} // namespace Corvane

#endif
