// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_STORAGEDRIVE_H
#define CORVANE_CONTRACTS_STORAGEDRIVE_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/contracts/block.h>
#include <corvane/interfaces/storagedrive.h>

#include <QtCore/QDateTime>
#include <QtCore/QVariant>

namespace Corvane {
namespace Ifaces {

// A physical drive. Whether it is in use is not asked of the backend: the facade works it out
// from the drive's children. Safely removing is optional: a backend that does not offer it
// leaves canPowerOff(), safelyRemove() and the two signals out, and the bodies here answer
// false or do nothing; one that offers it declares the signals as Qt signals of its own.
class StorageDrive : public virtual Block
{
public:
    ~StorageDrive() override;

    virtual Corvane::StorageDrive::Bus bus() const = 0;
    virtual Corvane::StorageDrive::DriveType driveType() const = 0;
    virtual bool isRemovable() const = 0;
    virtual bool isHotpluggable() const = 0;
    virtual qulonglong size() const = 0;
    // Backends that do not track detection times may leave these out: both answer a null
    // date-time.
    virtual QDateTime timeDetected() const;
    virtual QDateTime timeMediaDetected() const;
    virtual bool canPowerOff() const;
    // Starts unmounting the drive's file systems, locking its unlocked containers and powering
    // it off (or ejecting its medium); the outcome is reported once by safelyRemoveDone().
    virtual bool safelyRemove();

protected:
    virtual void safelyRemoveRequested(const QString &udi);
    virtual void safelyRemoveDone(Corvane::ErrorType error, QVariant errorData,
                                  const QString &udi);
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::StorageDrive, "org.nembra.Corvane.Ifaces.StorageDrive/0.1")

#endif
