// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXMOUNTTABLE_H
#define CORVANE_BACKENDS_LINUX_LINUXMOUNTTABLE_H

#include "mountinfoparser.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QObject>

class QFileSystemWatcher;
class QSocketNotifier;

namespace Corvane {
namespace Backends {
namespace Linux {

// The mount table, read at construction and again on every change. The kernel's mountinfo is
// watched through POLLPRI on an open descriptor (a QSocketNotifier of type Exception); any
// other file is watched as a plain file, and again after it was replaced or recreated.
// At most limit bytes of device, read to its end.
QByteArray readAtMost(QIODevice *device, qint64 limit);

class LinuxMountTable : public QObject
{
    Q_OBJECT
public:
    LinuxMountTable(const QString &path, bool kernelFile, QObject *parent = nullptr);
    ~LinuxMountTable() override;

    const QList<MountEntry> &entries() const { return m_entries; }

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
