// SPDX-License-Identifier: MIT
#include "linuxmounttable.h"

#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QSocketNotifier>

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
    QList<MountEntry> mounts;
    for (const MountEntry &entry : table) {
        const bool sameNumbers =
                device.major > 0 && entry.major == device.major && entry.minor == device.minor;
        if (sameNumbers || (!entry.source.isEmpty() && device.deviceFiles.contains(entry.source)))
            mounts.append(entry);
    }
    return mounts;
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
    if (entries == m_entries)
        return;
    m_entries = std::move(entries);
    Q_EMIT changed();
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
