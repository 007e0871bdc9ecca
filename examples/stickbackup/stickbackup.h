// SPDX-License-Identifier: MIT
#ifndef STICKBACKUP_H
#define STICKBACKUP_H

#include <Corvane/Device>
#include <Corvane/DeviceInterface>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariant>

namespace Corvane {
class StorageAccess;
class StorageDrive;
} // namespace Corvane

// Backs up a stick when it appears: waits for the volume with the given label, mounts it,
// copies its files into a folder, unmounts it and removes its drive safely, so that it can be
// unplugged. The same code runs on every backend: each step goes on when the device shows its
// outcome, whether the backend did the work before its call returned (the fake machine's
// default) or reports it later (the system's disk service).
class StickBackup : public QObject
{
    Q_OBJECT
public:
    StickBackup(const QString &label, const QString &folder, QObject *parent = nullptr);

    // Starts with a volume that is there already, else waits for one to be plugged in.
    void start();

    // How long one step may wait for the backend before the backup gives up.
    void setStepTimeout(int milliseconds) { m_timeout.setInterval(milliseconds); }
    int copiedFiles() const { return m_copied; }

Q_SIGNALS:
    // One line for the user per step: "waiting for BACKUP", "mounted at /media/...", ...
    void progress(const QString &step);
    // The end: success, or what went wrong and what to do.
    void finished(bool success, const QString &message);

private:
    enum class Step { Idle, Waiting, Mounting, Copying, Unmounting, Removing, Done };

    void onDeviceAdded(const QString &udi);
    void onDeviceRemoved(const QString &udi);
    void use(const Corvane::Device &volume);
    void mount();
    void whenMounted();
    void copy();
    void unmount();
    void whenUnmounted();
    void removeDrive();
    void succeed(const QString &message);
    void fail(const QString &message);
    void failed(const QString &what, Corvane::ErrorType error, const QVariant &data);
    void enter(Step step);

    QString m_label;
    QString m_folder;
    Step m_step = Step::Idle;
    Corvane::Device m_volume;
    Corvane::Device m_drive;
    QPointer<Corvane::StorageAccess> m_access;
    QPointer<Corvane::StorageDrive> m_driveFacade;
    QString m_mountPath;
    int m_copied = 0;
    QTimer m_timeout;
};

#endif
