// SPDX-License-Identifier: MIT
#include "devicemanager.h"

namespace Corvane {
namespace Ifaces {

DeviceManager::DeviceManager(QObject *parent)
    : QObject(parent)
{
}

DeviceManager::~DeviceManager() = default;

bool DeviceManager::isReady() const
{
    return true;
}

} // namespace Ifaces
} // namespace Corvane
