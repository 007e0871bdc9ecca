// SPDX-License-Identifier: MIT
#include "devicemanager.h"

namespace Corvane {
namespace Ifaces {

DeviceManager::DeviceManager(QObject *parent)
    : QObject(parent)
{
}

DeviceManager::~DeviceManager() = default;

} // namespace Ifaces
} // namespace Corvane
