// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXSTORAGEACCESS_H
#define CORVANE_BACKENDS_LINUX_LINUXSTORAGEACCESS_H

#include "linuxdeviceinterface.h"

#include <corvane/contracts/storageaccess.h>

namespace Corvane {
namespace Backends {
namespace Linux {

struct UDisksResult;

// Access to a volume or share: accessible and the file path from the mount table, which the
// manager follows. setup() and teardown() ask the system's disk service to mount or unmount a
// volume and answer true once the request is sent, announced by setupRequested or
// teardownRequested; setupDone or teardownDone follow with the service's answer, while
// accessibilityChanged still comes from the mount table. They answer false and emit nothing for
// a share, a volume without a device file, or one already in the state asked for. An encrypted
// container is never accessible itself (its clear side is); its teardown() locks it while it is
// unlocked.
class LinuxStorageAccess : public LinuxDeviceInterface,
                           public virtual Corvane::Ifaces::StorageAccess
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::StorageAccess)
public:
    explicit LinuxStorageAccess(LinuxDevice *device);
    ~LinuxStorageAccess() override;

    bool isAccessible() const override;
    QString filePath() const override;
    bool isIgnored() const override;
    bool isEncrypted() const override;
    bool setup() override;
    bool teardown() override;
    QStringList mountPaths() const override;

protected:
    void relayState() override;

Q_SIGNALS:
    void accessibilityChanged(bool accessible, const QString &udi) override;
    void setupDone(Corvane::ErrorType error, const QVariant &errorData,
                   const QString &udi) override;
    void teardownDone(Corvane::ErrorType error, const QVariant &errorData,
                      const QString &udi) override;
    void setupRequested(const QString &udi) override;
    void teardownRequested(const QString &udi) override;

private:
    // The service's message for a failure; nothing for a success.
    static QVariant errorData(const UDisksResult &result);
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
