// SPDX-License-Identifier: MIT
#include "storagevolume.h"

namespace Corvane {
namespace Ifaces {

StorageVolume::~StorageVolume() = default;

} // namespace Ifaces
} // namespace Corvane
