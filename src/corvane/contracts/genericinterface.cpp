// SPDX-License-Identifier: MIT
#include "genericinterface.h"

namespace Corvane {
namespace Ifaces {

GenericInterface::~GenericInterface() = default;

} // namespace Ifaces
} // namespace Corvane
