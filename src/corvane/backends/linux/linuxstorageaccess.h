#ifndef CORVANE_BACKENDS_LINUX_LINUXSTORAGEACCESS_H
#define CORVANE_BACKENDS_LINUX_LINUXSTORAGEACCESS_H

#include "linuxdeviceinterface.h"

#include <corvane/ifaces/storageaccess.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// Access to a volume or share: accessible and the file path from the mount table, which the
// manager follows. This backend does not mount: setup() and teardown() answer false and emit
// nothing.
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

Q_SIGNALS:
    void accessibilityChanged(bool accessible, const QString &udi) override;
    void setupDone(Corvane::ErrorType error, const QVariant &errorData,
                   const QString &udi) override;
    void teardownDone(Corvane::ErrorType error, const QVariant &errorData,
                      const QString &udi) override;
    void setupRequested(const QString &udi) override;
    void teardownRequested(const QString &udi) override;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
