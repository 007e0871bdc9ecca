// SPDX-License-Identifier: MIT
#include "storageaccess.h"

namespace Corvane {
namespace Ifaces {

// Fallback bodies for a backend that neither checks nor repairs, so its class can be instantiated
// without overriding them.
StorageAccess::~StorageAccess() = default;

bool StorageAccess::canCheck() const
{
    return false;
}

bool StorageAccess::check()
{
    return false;
}

bool StorageAccess::canRepair() const
{
    return false;
}

bool StorageAccess::repair()
{
    return false;
}

void StorageAccess::repairRequested(const QString &udi)
{
    Q_UNUSED(udi);
}

void StorageAccess::repairDone(Corvane::ErrorType error, const QVariant &data, const QString &udi)
{
    Q_UNUSED(error);
    Q_UNUSED(data);
    Q_UNUSED(udi);
}

QStringList StorageAccess::mountPaths() const
{
    const QString path = filePath();
    // An empty filePath() gives an empty list, not a list with one empty string.
    return path.isEmpty() ? QStringList() : QStringList{path};
}

} // namespace Ifaces
} // namespace Corvane
