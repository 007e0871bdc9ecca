// SPDX-License-Identifier: MIT
#include "linuxdevicestate.h"

namespace Corvane {
namespace Backends {
namespace Linux {

LinuxDeviceState::~LinuxDeviceState() = default;

} // namespace Linux
} // namespace Backends
} // namespace Corvane
