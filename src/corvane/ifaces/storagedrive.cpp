// SPDX-License-Identifier: MIT
#include "storagedrive.h"

namespace Corvane {
namespace Ifaces {

StorageDrive::~StorageDrive() = default;

QDateTime StorageDrive::timeDetected() const
{
    return QDateTime();
}

QDateTime StorageDrive::timeMediaDetected() const
{
    return QDateTime();
}

} // namespace Ifaces
} // namespace Corvane
