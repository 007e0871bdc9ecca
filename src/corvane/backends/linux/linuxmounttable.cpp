// SPDX-License-Identifier: MIT
#include "linuxmounttable.h"

#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QSocketNotifier>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// A mount table larger than this is cut: tens of thousands of mounts fit, a runaway file does
// not fill the memory.
constexpr qint64 maximumTableSize = 16 * 1024 * 1024;

} // namespace

QByteArray readAtMost(QIODevice *device, qint64 limit)
{
    // /proc files report no size, and read(limit) would reserve the whole limit at once: read
    // in pieces until the end or the limit.
    QByteArray text;
    char buffer[16384];
    while (text.size() < limit) {
        const qint64 got = device->read(buffer, std::min<qint64>(sizeof buffer, limit - text.size()));
        if (got <= 0)
            break;
        text.append(buffer, got);
    }
    return text;
}

QList<MountEntry> LinuxMountTable::mountsOf(const QList<MountEntry> &table,
                                            const MountableDevice &device)
{
    const auto sameNumbers = [&device](int major, int minor) {
        return device.major > 0 && major == device.major && minor == device.minor;
    };
    QList<MountEntry> mounts;
    for (const MountEntry &entry : table) {
        const bool mine = entry.major > 0
                ? sameNumbers(entry.major, entry.minor)
                : !entry.source.isEmpty()
                        && (device.deviceFiles.contains(entry.source)
                            || sameNumbers(entry.sourceMajor, entry.sourceMinor));
        if (mine)
            mounts.append(entry);
    }
    return mounts;
}

QStringList LinuxMountTable::mountPaths(const QList<MountEntry> &mounts)
{
    if (mounts.isEmpty())
        return {};
    const auto whole = std::find_if(mounts.cbegin(), mounts.cend(), [](const MountEntry &entry) {
        return entry.root == QLatin1String("/");
    });
    QStringList paths{whole != mounts.cend() ? whole->mountPoint : mounts.constFirst().mountPoint};
    for (const MountEntry &entry : mounts) {
        if (!paths.contains(entry.mountPoint))
            paths.append(entry.mountPoint);
    }
    return paths;
}

void LinuxMountTable::resolveSources(QList<MountEntry> *entries)
{
    for (MountEntry &entry : *entries) {
        entry.sourceMajor = 0;
        entry.sourceMinor = 0;
        if (entry.major != 0 || !entry.source.startsWith(QLatin1String("/dev/")))
            continue;
        // Follows links (/dev/mapper/name, /dev/disk/by-uuid/...) to the device itself.
        struct stat info;
        if (::stat(QFile::encodeName(entry.source).constData(), &info) == 0
            && S_ISBLK(info.st_mode)) {
            entry.sourceMajor = int(major(info.st_rdev));
            entry.sourceMinor = int(minor(info.st_rdev));
        }
    }
}

LinuxMountTable::LinuxMountTable(const QString &path, bool kernelFile, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    if (kernelFile) {
        m_kernelFile.setFileName(path);
        if (m_kernelFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            m_notifier = new QSocketNotifier(m_kernelFile.handle(), QSocketNotifier::Exception,
                                             this);
            connect(m_notifier, &QSocketNotifier::activated, this, &LinuxMountTable::reload);
        }
    } else {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &LinuxMountTable::reload);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &LinuxMountTable::reload);
        watchFile();
    }
    m_entries = parseMountInfo(readText());
    resolveSources(&m_entries);
}

LinuxMountTable::~LinuxMountTable() = default;

void LinuxMountTable::watchFile()
{
    // The folder is watched too: replacing the file by a rename drops the file's watch, and
    // the folder's change is the moment to add it again.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
    if (!m_watcher->files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
}

QByteArray LinuxMountTable::readText()
{
    if (m_notifier) {
        // The kernel's file is read again through the descriptor that is polled.
        if (!m_kernelFile.seek(0))
            return QByteArray();
        return readAtMost(&m_kernelFile, maximumTableSize);
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return readAtMost(&file, maximumTableSize);
}

void LinuxMountTable::reload()
{
    if (m_watcher)
        watchFile();
    QList<MountEntry> entries = parseMountInfo(readText());
    resolveSources(&entries);
    if (entries == m_entries)
        return;
    m_entries = std::move(entries);
    Q_EMIT changed();
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
