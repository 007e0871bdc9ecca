// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXBLOCK_H
#define CORVANE_BACKENDS_LINUX_LINUXBLOCK_H

#include "linuxdeviceinterface.h"

#include <corvane/contracts/block.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// A block device: its numbers and its device file.
class LinuxBlock : public LinuxDeviceInterface, public virtual Corvane::Ifaces::Block
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Block)
public:
    explicit LinuxBlock(LinuxDevice *device);
    ~LinuxBlock() override;

    int deviceMajor() const override;
    int deviceMinor() const override;
    QString device() const override;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
