// SPDX-License-Identifier: MIT
// The build without libblkid: nothing is probed, so a device that udev has not read is known
// only by the mount table.
#include "linuxblockprobe.h"

namespace Corvane {
namespace Backends {
namespace Linux {

bool LinuxBlockProbe::isAvailable()
{
    return false;
}

LinuxBlockProbe LinuxBlockProbe::probe(const QString &)
{
    return LinuxBlockProbe();
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
