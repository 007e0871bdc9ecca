// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXOPTICALDISC_H
#define CORVANE_BACKENDS_LINUX_LINUXOPTICALDISC_H

#include "linuxstoragevolume.h"

#include <corvane/contracts/opticaldisc.h>

namespace Corvane {
namespace Backends {
namespace Linux {

// The disc in an optical drive, from the drive's ID_CDROM_MEDIA_* properties.
class LinuxOpticalDisc : public LinuxStorageVolume, public virtual Corvane::Ifaces::OpticalDisc
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Block
                         Corvane::Ifaces::StorageVolume Corvane::Ifaces::OpticalDisc)
public:
    explicit LinuxOpticalDisc(LinuxDevice *device);
    ~LinuxOpticalDisc() override;

    // Audio and Data are flags that can both be set; NoContent is left when neither track count is
    // above zero.
    Corvane::OpticalDisc::ContentTypes availableContent() const override;
    Corvane::OpticalDisc::DiscType discType() const override;
    bool isAppendable() const override;
    bool isBlank() const override;
    // Follows from the disc type, not from its state: a full CD-RW is still rewritable.
    bool isRewritable() const override;
    qulonglong capacity() const override;

    // Static and fed by a record alone, so that the presentation code can name a disc without a
    // LinuxOpticalDisc object.
    static Corvane::OpticalDisc::DiscType discTypeOf(const LinuxDeviceRecord &record);
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
