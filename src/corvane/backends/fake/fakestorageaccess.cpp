// SPDX-License-Identifier: MIT
#include "fakestorageaccess.h"

#include "fakedevice.h"

#include <QtCore/QTimer>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

const QString &mountedKey()
{
    return keyText(Key::Mounted);
}

} // namespace

FakeStorageAccess::FakeStorageAccess(FakeDevice *device)
    : FakeDeviceInterface(device)
{
    connect(device, &FakeDevice::propertyChanged, this, &FakeStorageAccess::onPropertyChanged);
}

FakeStorageAccess::~FakeStorageAccess() = default;

bool FakeStorageAccess::isAccessible() const
{
    return readBool(Key::Mounted);
}

QString FakeStorageAccess::filePath() const
{
    return readString(Key::MountPoint);
}

// A volume's storage access may be ignored otherwise than the volume's "isIgnored" says.
bool FakeStorageAccess::isIgnored() const
{
    const QVariant own = readOwnValue(Key::AccessOwnIgnored);
    return own.isValid() ? toBool(own) : readBool(Key::AccessIgnored);
}

bool FakeStorageAccess::isEncrypted() const
{
    return readBool(Key::Encrypted);
}

bool FakeStorageAccess::setup()
{
    return request(true);
}

bool FakeStorageAccess::teardown()
{
    return request(false);
}

// One request at a time: a second one while the first is pending is refused, as a busy
// backend would. The outcome is lost with this object when the device goes away.
bool FakeStorageAccess::request(bool mount)
{
    const FakeDevice::OperationResult result =
            hostDevice()->operationResult(mount ? FakeDevice::Setup : FakeDevice::Teardown);
    if (!result.asynchronous)
        return setMounted(mount);
    if (m_pending || hostDevice()->isBroken() || isAccessible() == mount)
        return false;
    m_pending = true;
    const QString udi = hostDevice()->udi();
    if (mount)
        Q_EMIT setupRequested(udi);
    else
        Q_EMIT teardownRequested(udi);
    QTimer::singleShot(result.delay, this, [this, mount, result] { finish(mount, result); });
    return true;
}

void FakeStorageAccess::finish(bool mount, const FakeDevice::OperationResult &result)
{
    m_pending = false;
    Corvane::ErrorType error = result.error;
    QVariant errorData = result.errorData;
    // A device broken while the request was pending cannot change state.
    if (error == Corvane::NoError && !hostDevice()->setProperty(mountedKey(), mount)) {
        error = Corvane::OperationFailed;
        errorData = QStringLiteral("the device is broken");
    }
    const QString udi = hostDevice()->udi();
    if (mount)
        Q_EMIT setupDone(error, errorData, udi);
    else
        Q_EMIT teardownDone(error, errorData, udi);
}

// The work is done when this returns: the store makes the device announce the change, and
// onPropertyChanged() turns it into accessibilityChanged before setProperty() returns.
bool FakeStorageAccess::setMounted(bool mounted)
{
    if (hostDevice()->isBroken() || isAccessible() == mounted)
        return false;
    hostDevice()->setProperty(mountedKey(), mounted);
    return true;
}

void FakeStorageAccess::onPropertyChanged(const QMap<QString, int> &changes)
{
    // Any kind of change counts, removal included, and the value is not compared with the
    // previous one: every write of the key is announced.
    if (changes.contains(mountedKey()))
        Q_EMIT accessibilityChanged(isAccessible(), hostDevice()->udi());
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
