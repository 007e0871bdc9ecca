// SPDX-License-Identifier: MIT
#include "linuxblock.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Answers a block device's numbers and device file straight from the shared device state, so each
// call sees what the manager last stored there.
LinuxBlock::LinuxBlock(LinuxDevice *device)
    : LinuxDeviceInterface(device)
{
}

LinuxBlock::~LinuxBlock() = default;

int LinuxBlock::deviceMajor() const
{
    return state()->major;
}

int LinuxBlock::deviceMinor() const
{
    return state()->minor;
}

QString LinuxBlock::device() const
{
    return state()->devnode;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
