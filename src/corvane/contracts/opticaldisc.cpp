// SPDX-License-Identifier: MIT
#include "opticaldisc.h"

namespace Corvane {
namespace Ifaces {

OpticalDisc::~OpticalDisc() = default;

} // namespace Ifaces
} // namespace Corvane
