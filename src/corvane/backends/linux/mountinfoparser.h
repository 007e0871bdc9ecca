// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_MOUNTINFOPARSER_H
#define CORVANE_BACKENDS_LINUX_MOUNTINFOPARSER_H

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace Corvane {
namespace Backends {
namespace Linux {

// One line of /proc/self/mountinfo, its texts with the kernel's octal escapes undone.
struct MountEntry
{
    int major = -1;
    int minor = -1;
    QString root;
    QString mountPoint;
    QString fsType;
    QString source;

    bool operator==(const MountEntry &other) const
    {
        return major == other.major && minor == other.minor && root == other.root
                && mountPoint == other.mountPoint && fsType == other.fsType
                && source == other.source;
    }
};

// The entries of a mountinfo text in file order. A line without the fields a mount needs (a
// mount point, the " - " separator, a type and a source) is skipped, so is one whose device
// numbers do not read.
QList<MountEntry> parseMountInfo(const QByteArray &text);

// A mountinfo field with "\NNN" octal escapes (a blank is "\040") turned back into bytes and
// decoded as a file name. An escape that is not three octal digits stays as written.
QString unescapeMountField(const QByteArray &field);

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
