// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXPRESENTATION_H
#define CORVANE_BACKENDS_LINUX_LINUXPRESENTATION_H

#include "linuxdevicerecord.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Fills the vendor, product, description and icon of record from its properties, as a file
// manager names and draws such a device. The computer and shares come with theirs.
void presentDevice(LinuxDeviceRecord *record);

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
