// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_STORAGEACCESS_H
#define CORVANE_CONTRACTS_STORAGEACCESS_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <corvane/deviceinterface.h>
#include <corvane/contracts/deviceinterface.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace Corvane {
namespace Ifaces {

// What a backend answers for the access to a volume. The notifications are implemented as Qt
// signals of the implementing class. Checking and repairing are optional: a backend that
// offers neither leaves those operations and the two repair signals out, and the bodies here
// answer false or do nothing. The type's row of the interface type table names the two
// signals, so that the relay check lets them be missing.
class StorageAccess : public virtual DeviceInterface
{
public:
    ~StorageAccess() override;

    virtual bool isAccessible() const = 0;
    virtual QString filePath() const = 0;
    virtual bool isIgnored() const = 0;
    virtual bool isEncrypted() const = 0;
    virtual bool setup() = 0;
    virtual bool teardown() = 0;
    virtual bool canCheck() const;
    virtual bool check();
    virtual bool canRepair() const;
    virtual bool repair();

protected:
    virtual void accessibilityChanged(bool accessible, const QString &udi) = 0;
    virtual void setupDone(Corvane::ErrorType error, const QVariant &data, const QString &udi) = 0;
    virtual void teardownDone(Corvane::ErrorType error, const QVariant &data,
                              const QString &udi) = 0;
    virtual void setupRequested(const QString &udi) = 0;
    virtual void teardownRequested(const QString &udi) = 0;
    virtual void repairRequested(const QString &udi);
    virtual void repairDone(Corvane::ErrorType error, const QVariant &data, const QString &udi);

public:
    // Every directory below which some of the volume's files can be reached: filePath() first,
    // then the volume's other mounts (a bind mount of one of its folders, another subvolume).
    // Device::storageAccessFromPath() looks in each. The body here answers filePath() alone.
    virtual QStringList mountPaths() const;
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::StorageAccess, "org.nembra.Corvane.Ifaces.StorageAccess/0.1")

#endif
