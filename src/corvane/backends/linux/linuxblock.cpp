// SPDX-License-Identifier: MIT
#include "linuxblock.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Answers each getter from the device's record at the time of the call and keeps no copy, so
// nothing here needs refreshing when the record changes.
LinuxBlock::LinuxBlock(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
}

LinuxBlock::~LinuxBlock() = default;

int LinuxBlock::deviceMajor() const
{
    return record().block.major;
}

int LinuxBlock::deviceMinor() const
{
    return record().block.minor;
}

QString LinuxBlock::device() const
{
    return record().devnode;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
