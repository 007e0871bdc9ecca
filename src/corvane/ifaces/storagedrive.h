// SPDX-License-Identifier: MIT
#ifndef CORVANE_IFACES_STORAGEDRIVE_H
#define CORVANE_IFACES_STORAGEDRIVE_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/ifaces/block.h>
#include <corvane/interfaces/storagedrive.h>

#include <QtCore/QDateTime>

namespace Corvane {
namespace Ifaces {

// A physical drive. Whether it is in use is not asked of the backend: the facade works it out
// from the drive's children.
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
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::StorageDrive, "org.nembra.Corvane.Ifaces.StorageDrive/0.1")

#endif
