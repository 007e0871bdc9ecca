// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXSIZES_H
#define CORVANE_BACKENDS_LINUX_LINUXSIZES_H

#include <QtCore/QString>

namespace Corvane {
namespace Backends {
namespace Linux {

// Bytes of a sysfs "size" attribute (512-byte sectors whatever the device's block size); 0 when
// the text is not a number or the product does not fit 64 bits.
qulonglong sectorsToBytes(const QString &sectors);

// A size as a file manager shows it: "512.1 GB", "15.6 GB", "650.0 MB".
QString formatSize(qulonglong bytes);

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
