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
    // The numbers of the block device that the source names, for an entry whose own numbers
    // are anonymous (major 0: btrfs, fuseblk): filled in by the mount table from the device
    // file, 0:0 when the source names none. The parser leaves them 0.
    int sourceMajor = 0;
    int sourceMinor = 0;

    bool operator==(const MountEntry &other) const
    {
        return major == other.major && minor == other.minor && root == other.root
                && mountPoint == other.mountPoint && fsType == other.fsType
                && source == other.source && sourceMajor == other.sourceMajor
                && sourceMinor == other.sourceMinor;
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
