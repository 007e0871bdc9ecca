// SPDX-License-Identifier: MIT
#include "block.h"

namespace Corvane {
namespace Ifaces {

Block::~Block() = default;

} // namespace Ifaces
} // namespace Corvane
