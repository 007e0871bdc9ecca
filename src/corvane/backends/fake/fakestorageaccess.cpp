#include "fakestorageaccess.h"

#include "fakedevice.h"

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

QString mountedKey()
{
    return QStringLiteral("isMounted");
}

} // namespace

FakeStorageAccess::FakeStorageAccess(FakeDevice *device)
    : FakeDeviceInterface(device)
{
    connect(device, SIGNAL(propertyChanged(QMap<QString,int>)), this,
            SLOT(onPropertyChanged(QMap<QString,int>)));
}

FakeStorageAccess::~FakeStorageAccess() = default;

bool FakeStorageAccess::isAccessible() const
{
    return readBool(mountedKey());
}

QString FakeStorageAccess::filePath() const
{
    return readString(QStringLiteral("mountPoint"));
}

bool FakeStorageAccess::isIgnored() const
{
    return readBool(QStringLiteral("isIgnored"));
}

bool FakeStorageAccess::isEncrypted() const
{
    return readBool(QStringLiteral("isEncrypted"));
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
