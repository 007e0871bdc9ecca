// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_UDEVTEXT_H
#define CORVANE_BACKENDS_LINUX_UDEVTEXT_H

#include <QtCore/QString>

namespace Corvane {
namespace Backends {
namespace Linux {

// A udev "_ENC" value with its "\xHH" escapes undone, read as UTF-8, ends trimmed.
QString decodeUdevText(const QString &encoded);

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
