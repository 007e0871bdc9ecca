// SPDX-License-Identifier: MIT
#include "linuxsizes.h"

namespace Corvane {
namespace Backends {
namespace Linux {

// Turns sysfs sector counts into bytes and bytes into readable text.
qulonglong sectorsToBytes(const QString &sectors)
{
    bool ok = false;
    const qulonglong count = sectors.trimmed().toULongLong(&ok);
    // Checked before multiplying, as an unsigned product would wrap silently; the largest count
    // accepted is 36028797018963967.
    if (!ok || count > (~qulonglong(0)) / 512)
        return 0;
    return count * 512;
}

QString formatSize(qulonglong bytes)
{
    static const char *const units[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes);
    int unit = 0;
    // Decimal steps: 512110190592 is divided three times and gives "512.1 GB". The bound keeps
    // unit within the seven names.
    while (value >= 1000.0 && unit < 6) {
        value /= 1000.0;
        ++unit;
    }
    if (unit == 0)
        return QString::number(bytes) + QLatin1String(" B");
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
