// SPDX-License-Identifier: MIT
#include "deviceinterface.h"

namespace Corvane {
namespace Ifaces {

DeviceInterface::~DeviceInterface() = default;

} // namespace Ifaces
} // namespace Corvane
