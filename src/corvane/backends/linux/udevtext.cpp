// SPDX-License-Identifier: MIT
#include "udevtext.h"

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// Undoes "\xHH" escapes on the UTF-8 bytes of a string. decodeUdevText asks hexValue for both
// digits, where -1 marks a character that is no hex digit and leaves the escape as written.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString decodeUdevText(const QString &encoded)
{
    const QByteArray in = encoded.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) == '\\' && i + 3 < in.size() && in.at(i + 1) == 'x') {
            const int high = hexValue(in.at(i + 2));
            const int low = hexValue(in.at(i + 3));
            if (high >= 0 && low >= 0) {
                // "\x20" gives 2 * 16 + 0 = 32, a blank. "\xc3\xa9" gives two bytes that become
                // one character in fromUtf8.
                out.append(char(high * 16 + low));
                i += 3;
                continue;
            }
        }
        out.append(in.at(i));
    }
    return QString::fromUtf8(out).trimmed();
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
