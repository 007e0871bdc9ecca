// SPDX-License-Identifier: MIT
#include "fakestorageaccess.h"

#include "fakedevice.h"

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

bool FakeStorageAccess::isIgnored() const
{
    return readBool(Key::AccessIgnored);
}

bool FakeStorageAccess::isEncrypted() const
{
    return readBool(Key::Encrypted);
}

bool FakeStorageAccess::setup()
{
    return setMounted(true);
}

bool FakeStorageAccess::teardown()
{
    return setMounted(false);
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
