#include "linuxstorageaccess.h"

namespace Corvane {
namespace Backends {
namespace Linux {

LinuxStorageAccess::LinuxStorageAccess(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
    connect(state(), &LinuxDeviceState::accessibilityChanged, this,
            &LinuxStorageAccess::accessibilityChanged);
}

LinuxStorageAccess::~LinuxStorageAccess() = default;

bool LinuxStorageAccess::isAccessible() const
{
    return state()->accessible;
}

QString LinuxStorageAccess::filePath() const
{
    return state()->mountPoint;
}

bool LinuxStorageAccess::isIgnored() const
{
    return state()->flag("UDISKS_IGNORE");
}

bool LinuxStorageAccess::isEncrypted() const
{
    // The container itself, or the clear side opened from one.
    return state()->value("ID_FS_TYPE") == QLatin1String("crypto_LUKS")
            || !state()->containerUdi.isEmpty();
}

bool LinuxStorageAccess::setup()
{
    return false;
}

bool LinuxStorageAccess::teardown()
{
    return false;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
