// SPDX-License-Identifier: MIT
#include "mountinfoparser.h"

#include <QtCore/QFile>

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// Turns the text of /proc/self/mountinfo into MountEntry values. parseMountInfo cuts out each
// line, looks for the "-" that ends the optional fields, lets parseDeviceNumbers check the device
// numbers and passes the four text fields through unescapeMountField, which uses isOctal to
// recognise an escape. A line that fails a check is dropped and the parse goes on with the next
// one.
bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// "MAJ:MIN" with both numbers in the range the kernel gives out (20 bits for the minor).
bool parseDeviceNumbers(const QByteArray &field, int *major, int *minor)
{
    const qsizetype colon = field.indexOf(':');
    if (colon <= 0)
        return false;
    bool okMajor = false;
    bool okMinor = false;
    const uint maj = field.left(colon).toUInt(&okMajor);
    const uint min = field.mid(colon + 1).toUInt(&okMinor);
    // The outputs are written after both numbers have passed, and the limits (12 and 20 bits) make
    // the casts to int lossless.
    if (!okMajor || !okMinor || maj > 0xfff || min > 0xfffff)
        return false;
    *major = int(maj);
    *minor = int(min);
    return true;
}

} // namespace

QString unescapeMountField(const QByteArray &field)
{
    if (!field.contains('\\'))
        return QFile::decodeName(field);
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size() && isOctal(field.at(i + 1))
            && isOctal(field.at(i + 2)) && isOctal(field.at(i + 3))) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
            const int value = (field.at(i + 1) - '0') * 64 + (field.at(i + 2) - '0') * 8
                    + (field.at(i + 3) - '0');
            // Three octal digits reach up to 511 ("\777"), so the value is cut to one byte.
            bytes.append(char(value & 0xff));
            i += 3;
        } else {
            bytes.append(c);
        }
    }
    // Decoding waits until the bytes are complete, since a multi-byte character may be spread over
    // several escapes.
    return QFile::decodeName(bytes);
}

QList<MountEntry> parseMountInfo(const QByteArray &text)
{
    QList<MountEntry> entries;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArray line = text.mid(start, end - start);
        start = end + 1;

        // Fields are separated by single blanks; blanks inside a field are escaped.
        const QList<QByteArray> fields = line.split(' ');
        // id, parent, MAJ:MIN, root, mount point, options, optional fields..., "-", type,
        // source, super options.
        if (fields.size() < 9)
            continue;
        qsizetype separator = -1;
        // The number of optional fields varies and may be zero, so index 6 is the earliest place
        // for the separator.
        for (qsizetype i = 6; i < fields.size(); ++i) {
            if (fields.at(i) == "-") {
                separator = i;
                break;
            }
        }
        if (separator < 0 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        if (!parseDeviceNumbers(fields.at(2), &entry.major, &entry.minor))
            continue;
        // Two blanks in a row make an empty field, which the count above does not notice.
        if (fields.at(4).isEmpty() || fields.at(separator + 1).isEmpty())
            continue;
        entry.root = unescapeMountField(fields.at(3));
        entry.mountPoint = unescapeMountField(fields.at(4));
        entry.fsType = unescapeMountField(fields.at(separator + 1));
        entry.source = unescapeMountField(fields.at(separator + 2));
        entries.append(entry);
    }
    return entries;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
