// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_OPTICALDRIVE_H
#define CORVANE_CONTRACTS_OPTICALDRIVE_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/contracts/storagedrive.h>
#include <corvane/interfaces/opticaldrive.h>

#include <QtCore/QList>
#include <QtCore/QVariant>

namespace Corvane {
namespace Ifaces {

// A drive for optical media. The two notifications are implemented as Qt signals by the
// implementing class.
class OpticalDrive : public virtual StorageDrive
{
public:
    ~OpticalDrive() override;

    virtual Corvane::OpticalDrive::MediumTypes supportedMedia() const = 0;
    virtual int readSpeed() const = 0;
    virtual int writeSpeed() const = 0;
    virtual QList<int> writeSpeeds() const = 0;
    // Starts an ejection; the outcome is reported by ejectDone().
    virtual bool eject() = 0;

protected:
    virtual void ejectPressed(const QString &udi) = 0;
    virtual void ejectDone(Corvane::ErrorType error, QVariant errorData, const QString &udi) = 0;
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::OpticalDrive, "org.nembra.Corvane.Ifaces.OpticalDrive/0.1")

#endif
