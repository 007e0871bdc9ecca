// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKESTORAGEACCESS_H
#define CORVANE_BACKENDS_FAKE_FAKESTORAGEACCESS_H

#include "fakedeviceinterface.h"

#include <corvane/ifaces/storageaccess.h>

#include <QtCore/QMap>

namespace Corvane {
namespace Backends {
namespace Fake {

// Mounting without a file system: the device property "isMounted" is the whole state.
// setup() and teardown() flip it at once; every change of it, from whatever writer, is
// announced as accessibilityChanged. The request and outcome signals are never emitted, and
// checking and repairing are not offered.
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
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
