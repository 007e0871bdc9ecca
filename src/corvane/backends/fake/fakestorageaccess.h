// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKESTORAGEACCESS_H
#define CORVANE_BACKENDS_FAKE_FAKESTORAGEACCESS_H

#include "fakedevice.h"
#include "fakedeviceinterface.h"

#include <corvane/contracts/storageaccess.h>

#include <QtCore/QMap>

namespace Corvane {
namespace Backends {
namespace Fake {

// Mounting without a file system: the device property "isMounted" is the whole state; every
// change of it, from whatever writer, is announced as accessibilityChanged. By default
// setup() and teardown() flip it at once and emit neither request nor outcome. When the
// device's operation result makes them asynchronous, they emit the request signal, and after
// the result's delay, from the event loop, store the new state on success and then emit the
// outcome with the result's error and data. Checking and repairing are not offered.
class FakeStorageAccess : public FakeDeviceInterface,
                          public virtual Corvane::Ifaces::StorageAccess
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::StorageAccess)
public:
    explicit FakeStorageAccess(FakeDevice *device);
    ~FakeStorageAccess() override;

    bool isAccessible() const override;
    QString filePath() const override;
    bool isIgnored() const override;
    bool isEncrypted() const override;

public Q_SLOTS:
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

private Q_SLOTS:
    void onPropertyChanged(const QMap<QString, int> &changes);

private:
    bool setMounted(bool mounted);
    bool request(bool mount);
    void finish(bool mount, const FakeDevice::OperationResult &result);

    bool m_pending = false;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
