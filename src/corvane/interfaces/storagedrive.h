// SPDX-License-Identifier: MIT
#ifndef CORVANE_INTERFACES_STORAGEDRIVE_H
#define CORVANE_INTERFACES_STORAGEDRIVE_H

#include <Corvane/deviceinterface.h>

#include <QtCore/QDateTime>

namespace Corvane {

/*!
    \class Corvane::StorageDrive
    A physical drive: its bus, its kind, whether it can be removed, its size and when it and its
    medium were detected.
*/
class CORVANE_EXPORT StorageDrive : public DeviceInterface
{
    Q_OBJECT
    Q_PROPERTY(Bus bus READ bus)
    Q_PROPERTY(DriveType driveType READ driveType)
    Q_PROPERTY(bool removable READ isRemovable)
    Q_PROPERTY(bool hotpluggable READ isHotpluggable)
    Q_PROPERTY(bool inUse READ isInUse)
    Q_PROPERTY(qulonglong size READ size)
    Q_PROPERTY(QDateTime timeDetected READ timeDetected CONSTANT)
    Q_PROPERTY(QDateTime timeMediaDetected READ timeMediaDetected)
public:
    /*! The bus the drive is attached to. */
    enum Bus : int { Ide = 0, Usb = 1, Ieee1394 = 2, Scsi = 3, Sata = 4, Platform = 5 };
    Q_ENUM(Bus)

    /*! The kind of drive. */
    enum DriveType : int {
        HardDisk = 0,
        CdromDrive = 1,
        Floppy = 2,
        Tape = 3,
        CompactFlash = 4,
        MemoryStick = 5,
        SmartMedia = 6,
        SdMmc = 7,
        Xd = 8
    };
    Q_ENUM(DriveType)

    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::StorageDrive; }

    /*! The bus; Platform when the backend is gone. */
    Bus bus() const;
    /*! The kind of drive; HardDisk when the backend is gone. */
    DriveType driveType() const;
    /*! Whether the medium can be removed from the drive; false when the backend is gone. */
    bool isRemovable() const;
    /*! Whether the drive can be plugged and unplugged while running; false when the backend
        is gone. */
    bool isHotpluggable() const;
    /*! The size in bytes; 0 when the backend is gone. */
    qulonglong size() const;
    /*! Whether a storage access directly below the drive is accessible (mounted). Worked out
        from the drive's child devices, not from the backend. */
    bool isInUse() const;
    /*! When the drive was detected; a null date-time when unknown or the backend is gone. */
    QDateTime timeDetected() const;
    /*! When the drive's medium was detected; a null date-time when unknown or the backend is
        gone. */
    QDateTime timeMediaDetected() const;

protected:
    StorageDrive(DeviceInterfacePrivate &dd, QObject *backendObject);

private:
    explicit StorageDrive(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

#endif
