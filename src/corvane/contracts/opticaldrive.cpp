// SPDX-License-Identifier: MIT
#include "opticaldrive.h"

namespace Corvane {
namespace Ifaces {

OpticalDrive::~OpticalDrive() = default;

} // namespace Ifaces
} // namespace Corvane
