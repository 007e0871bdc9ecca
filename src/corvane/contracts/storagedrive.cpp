// SPDX-License-Identifier: MIT
#include "storagedrive.h"

namespace Corvane {
namespace Ifaces {

// Fallback bodies that let a backend leave out detection times and safe removal; the two
// notifications do nothing unless the implementing class redeclares them.
StorageDrive::~StorageDrive() = default;

QDateTime StorageDrive::timeDetected() const
{
    return QDateTime();
}

QDateTime StorageDrive::timeMediaDetected() const
{
    return QDateTime();
}

bool StorageDrive::canPowerOff() const
{
    return false;
}

bool StorageDrive::safelyRemove()
{
    return false;
}

void StorageDrive::safelyRemoveRequested(const QString &)
{
}

void StorageDrive::safelyRemoveDone(Corvane::ErrorType, QVariant, const QString &)
{
}

} // namespace Ifaces
} // namespace Corvane
