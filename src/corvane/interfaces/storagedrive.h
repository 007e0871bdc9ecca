// SPDX-License-Identifier: MIT
#ifndef CORVANE_INTERFACES_STORAGEDRIVE_H
#define CORVANE_INTERFACES_STORAGEDRIVE_H

#include <Corvane/deviceinterface.h>

#include <QtCore/QDateTime>
#include <QtCore/QVariant>

namespace Corvane {

/*!
    \class Corvane::StorageDrive
    A physical drive: its bus, its kind, whether it can be removed, its size and when it and its
    medium were detected, and the request to remove it safely.

    safelyRemove() does what a file manager's "safely remove" does: it unmounts every file
    system of the drive and of the devices below it, locks the drive's unlocked encrypted
    containers, and then powers the drive off when canPowerOff() is true, or else ejects its
    medium. Like StorageAccess::setup(), the call returns at once; the backend announces the
    request with safelyRemoveRequested() and reports the outcome, exactly once per accepted
    request, with safelyRemoveDone(). A drive that is powered off leaves the machine: its
    facades go with it, so safelyRemoveDone() comes before DeviceNotifier::deviceRemoved() of
    the drive when the backend can order the two (the fake backend does; on Linux the disk
    service's answer and the kernel's removal event may arrive in either order, and a removal
    that comes first ends the request without safelyRemoveDone()). Code that waits for the
    outcome therefore also takes the drive's deviceRemoved() as success.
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
    Q_PROPERTY(bool canPowerOff READ canPowerOff)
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
    /*! Whether the drive can be switched off, so that it can be unplugged safely (most USB
        drives can; internal disks and card readers cannot); false when the backend is gone. */
    bool canPowerOff() const;

    /*! Asks the backend to remove the drive safely (see the class description) and returns
        whether the request was accepted; the outcome follows in safelyRemoveDone(). False,
        with no signal, when the backend is gone, does not offer it, or a removal of the drive
        is under way. A drive that can neither be powered off nor have its medium ejected is
        accepted and answered with OperationFailed, nothing unmounted. */
    bool safelyRemove();

Q_SIGNALS:
    /*! A safe removal of the drive \a udi was requested. */
    void safelyRemoveRequested(const QString &udi);
    /*! The safe removal of the drive \a udi finished with \a error (NoError: the drive may be
        unplugged now) and, for a failure, the backend's message in \a errorData. */
    void safelyRemoveDone(Corvane::ErrorType error, QVariant errorData, const QString &udi);

protected:
    StorageDrive(DeviceInterfacePrivate &dd, QObject *backendObject);

private:
    explicit StorageDrive(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

#endif
