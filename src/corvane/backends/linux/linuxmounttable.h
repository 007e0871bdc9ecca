// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXMOUNTTABLE_H
#define CORVANE_BACKENDS_LINUX_LINUXMOUNTTABLE_H

#include "mountinfoparser.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>

class QFileSystemWatcher;
class QSocketNotifier;

namespace Corvane {
namespace Backends {
namespace Linux {

// At most limit bytes of device, read to its end.
QByteArray readAtMost(QIODevice *device, qint64 limit);

// What the mount table may name a block device by: its device numbers, or one of its device
// files (the device node, udev's links to it, its device-mapper name below /dev/mapper).
struct MountableDevice
{
    int major = 0;
    int minor = 0;
    QStringList deviceFiles;
};

// The mount table, read at construction and again on every change. The kernel's mountinfo is
// watched through POLLPRI on an open descriptor (a QSocketNotifier of type Exception); any
// other file is watched as a plain file, and again after it was replaced or recreated.
class LinuxMountTable : public QObject
{
    Q_OBJECT
public:
    LinuxMountTable(const QString &path, bool kernelFile, QObject *parent = nullptr);
    ~LinuxMountTable() override;

    const QList<MountEntry> &entries() const { return m_entries; }

    // The entries of table that mount device, in table order. An entry with a block device's
    // numbers (major above 0) mounts that device; an entry with anonymous numbers (major 0, as
    // btrfs and fuseblk give) mounts the device its source names: one of the device's files,
    // or a device file with the device's numbers (sourceMajor, sourceMinor).
    static QList<MountEntry> mountsOf(const QList<MountEntry> &table,
                                      const MountableDevice &device);
    QList<MountEntry> mountsOf(const MountableDevice &device) const
    {
        return mountsOf(m_entries, device);
    }
    // The mount points of mounts (the entries of one device), the volume's own path first: the
    // first entry whose root is "/" (the whole file system), else the first entry (a btrfs
    // subvolume, or a bind mount of a folder when the volume is mounted no other way). The
    // others follow in table order, each once. Empty when there is no mount.
    static QStringList mountPaths(const QList<MountEntry> &mounts);

    // Fills in the source numbers of the anonymous entries whose source is a block device
    // file; a stat() of each such file, nothing else.
    static void resolveSources(QList<MountEntry> *entries);

    // Reads the table again; emits changed() when its entries differ.
    void reload();

Q_SIGNALS:
    void changed();

private:
    void watchFile();
    QByteArray readText();

    QString m_path;
    QFile m_kernelFile;
    QSocketNotifier *m_notifier = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QList<MountEntry> m_entries;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
