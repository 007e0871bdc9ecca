// SPDX-License-Identifier: MIT
#include "stickbackup.h"

#include <Corvane/DeviceNotifier>
#include <Corvane/Predicate>
#include <Corvane/StorageAccess>
#include <Corvane/StorageDrive>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

using namespace Corvane;

namespace {

// A volume with this label that can be mounted.
Predicate labelledVolume(const QString &label)
{
    return Predicate(DeviceInterface::StorageVolume, QStringLiteral("label"), label)
            & Predicate(DeviceInterface::StorageAccess);
}

// The drive a volume is on: the nearest device above it that is a drive.
Device holdingDrive(const Device &volume)
{
    // The walk starts at the parent, so the volume itself is never taken for its drive. The set
    // ends it if the parents form a loop; without it such a chain would never finish.
    QSet<QString> seen;
    for (Device at = volume.parent(); at.isValid() && !seen.contains(at.udi()); at = at.parent()) {
        if (at.isDeviceInterface(DeviceInterface::StorageDrive))
            return at;
        seen.insert(at.udi());
    }
    // An invalid device tells removeDrive() that there is nothing to power off.
    return Device();
}

} // namespace

StickBackup::StickBackup(const QString &label, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_label(label)
    , m_folder(folder)
{
    // One timer serves all steps that wait for the system: enter() restarts it, so the 120 seconds
    // apply to each such step and not to the whole backup.
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(120000);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("the system did not answer within %1 seconds; check that its disk "
                            "service runs, then try again")
                     .arg(m_timeout.interval() / 1000));
    });
    DeviceNotifier *notifier = DeviceNotifier::instance();
    connect(notifier, &DeviceNotifier::deviceAdded, this, &StickBackup::onDeviceAdded);
    connect(notifier, &DeviceNotifier::deviceRemoved, this, &StickBackup::onDeviceRemoved);
}

// A stick that is already plugged in is used at once, the first one if several volumes match.
// Otherwise onDeviceAdded() carries on when a matching volume appears.
void StickBackup::start()
{
    const QList<Device> volumes = Device::listFromQuery(labelledVolume(m_label));
    if (!volumes.isEmpty()) {
        use(volumes.constFirst());
        return;
    }
    enter(Step::Waiting);
    Q_EMIT progress(QStringLiteral("waiting for a volume labelled %1: plug the stick in")
                            .arg(m_label));
}

// Only the waiting step takes a device, so a second volume with the same label is ignored once a
// backup is under way.
void StickBackup::onDeviceAdded(const QString &udi)
{
    const Device device(udi);
    if (m_step == Step::Waiting && labelledVolume(m_label).matches(device))
        use(device);
}

void StickBackup::onDeviceRemoved(const QString &udi)
{
    // A drive that powers off may leave before the disk service's answer arrives: it is gone,
    // which is what was asked.
    if (m_step == Step::Removing && udi == m_drive.udi()) {
        succeed(QStringLiteral("backed up %1 file(s) into %2; the stick can be unplugged")
                        .arg(m_copied)
                        .arg(m_folder));
        return;
    }
    // Removing is left out on purpose: by then the volume is unmounted, and its disappearance is
    // part of the drive's removal.
    const bool working = m_step == Step::Mounting || m_step == Step::Copying
            || m_step == Step::Unmounting;
    if (working && udi == m_volume.udi())
        fail(QStringLiteral("the stick was unplugged before the backup was done; plug it in "
                            "and start again"));
}

// Sets the volume, its storage access and its drive before mount(), since the later steps only
// read them. The drive is looked up now because onDeviceRemoved() later recognises it by its UDI.
void StickBackup::use(const Device &volume)
{
    m_volume = volume;
    m_access = m_volume.as<StorageAccess>();
    m_drive = holdingDrive(volume);
    Q_EMIT progress(QStringLiteral("found %1 (%2)").arg(m_label, volume.udi()));
    mount();
}

void StickBackup::mount()
{
    // Must come before the connections below: enter() cuts those from m_access to this object, so
    // calling it later would lose the answer.
    enter(Step::Mounting);
    if (!m_access)
        return fail(QStringLiteral("%1 is gone; plug the stick in again").arg(m_label));
    // The volume is ready once it is accessible and has a path. setup() may have made it so
    // before it returns (the fake machine by default); a real backend announces the request and
    // reports the outcome later with setupDone, and the mount itself with
    // accessibilityChanged, in either order. Both lead here, and whichever comes last goes on.
    connect(m_access, &StorageAccess::setupDone, this,
            [this](ErrorType error, const QVariant &data) {
                if (error != NoError)
                    return failed(QStringLiteral("mount"), error, data);
                whenMounted();
            });
    connect(m_access, &StorageAccess::accessibilityChanged, this, &StickBackup::whenMounted);
    // A volume that is already mounted skips setup(). A true result is not taken as mounted;
    // whenMounted() checks that for itself.
    if (!m_access->isAccessible() && !m_access->setup())
        return fail(QStringLiteral("the system refused to mount %1; is it mounted or in use "
                                   "elsewhere?")
                            .arg(m_label));
    whenMounted();
}

// Called by mount() and by both signals. The first call that finds the volume ready moves the step
// on, which turns the others into no-ops; a call that comes before the path is known returns and
// leaves the work to a later one.
void StickBackup::whenMounted()
{
    if (m_step != Step::Mounting || !m_access || !m_access->isAccessible()
        || m_access->filePath().isEmpty())
        return;
    m_mountPath = m_access->filePath();
    enter(Step::Copying);
    Q_EMIT progress(QStringLiteral("mounted at %1").arg(m_mountPath));
    // From the event loop: this may run inside setup() or one of the signals.
    QMetaObject::invokeMethod(this, &StickBackup::copy, Qt::QueuedConnection);
}

void StickBackup::copy()
{
    // The call was queued, so the backup may have failed in between, for instance because the
    // stick was unplugged.
    if (m_step != Step::Copying)
        return;
    const QDir source(m_mountPath);
    const QDir target(m_folder);
    if (!source.exists())
        return fail(QStringLiteral("%1 is mounted at %2, which cannot be read")
                            .arg(m_label, m_mountPath));
    if (!target.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot make the folder %1; choose one you can write to")
                            .arg(m_folder));
    // Hidden files are included. Only files are visited, so empty folders are not recreated, and
    // linked folders are not entered.
    QDirIterator files(m_mountPath, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // With the stick at /media/stick and the folder /backup, /media/stick/a/b.txt gives
        // a/b.txt, the folder /backup/a is made, and the copy is /backup/a/b.txt. For a file at
        // the top the path is ".", the target itself.
        const QString relative = source.relativeFilePath(file);
        const QString copy = target.filePath(relative);
        target.mkpath(QFileInfo(relative).path());
        // QFile::copy() does not overwrite, so a file left by an earlier backup has to go first.
        QFile::remove(copy);
        if (!QFile::copy(file, copy))
            return fail(QStringLiteral("cannot copy %1 to %2").arg(file, copy));
        ++m_copied;
    }
    Q_EMIT progress(QStringLiteral("copied %1 file(s) into %2").arg(m_copied).arg(m_folder));
    unmount();
}

void StickBackup::unmount()
{
    // Cuts the connections made for mounting, so that the accessibility change caused by
    // teardown() reaches only whenUnmounted().
    enter(Step::Unmounting);
    if (!m_access)
        return fail(QStringLiteral("%1 is gone; plug the stick in again").arg(m_label));
    // As for mounting: the outcome and the change of accessibility come in either order.
    connect(m_access, &StorageAccess::teardownDone, this,
            [this](ErrorType error, const QVariant &data) {
                if (error != NoError)
                    return failed(QStringLiteral("unmount"), error, data);
                whenUnmounted();
            });
    connect(m_access, &StorageAccess::accessibilityChanged, this, &StickBackup::whenUnmounted);
    if (m_access->isAccessible() && !m_access->teardown())
        return fail(QStringLiteral("the system refused to unmount %1").arg(m_label));
    whenUnmounted();
}

// The counterpart of whenMounted(): the step check lets one call through. Removing is entered
// before the queued removeDrive() runs, so a drive that leaves in between already counts as
// success.
void StickBackup::whenUnmounted()
{
    if (m_step != Step::Unmounting || !m_access || m_access->isAccessible())
        return;
    enter(Step::Removing);
    Q_EMIT progress(QStringLiteral("unmounted %1").arg(m_label));
    QMetaObject::invokeMethod(this, &StickBackup::removeDrive, Qt::QueuedConnection);
}

void StickBackup::removeDrive()
{
    // The drive may have left since the call was queued, in which case the backup is already done.
    if (m_step != Step::Removing)
        return;
    // Without a drive the files are still copied and the volume unmounted, so this ends as a
    // success with its own message.
    m_driveFacade = m_drive.as<StorageDrive>();
    if (!m_driveFacade)
        return succeed(QStringLiteral("backed up %1 file(s) into %2; %3 is unmounted, on no "
                                      "drive to power off")
                               .arg(m_copied)
                               .arg(m_folder, m_label));
    // Success may come from here or from onDeviceRemoved(), whichever is first; succeed() ignores
    // the second.
    connect(m_driveFacade, &StorageDrive::safelyRemoveDone, this,
            [this](ErrorType error, const QVariant &data) {
                if (error != NoError)
                    return failed(QStringLiteral("safely remove"), error, data);
                succeed(QStringLiteral("backed up %1 file(s) into %2; the stick can be "
                                       "unplugged")
                                .arg(m_copied)
                                .arg(m_folder));
            });
    if (!m_driveFacade->safelyRemove())
        fail(QStringLiteral("the system refused to remove the drive of %1 safely").arg(m_label));
}

// Turns an error reported by the system into the final message, with the detail in brackets if
// there is any. The values go in through a single arg() call, so a label containing something like
// %2 is not substituted again.
void StickBackup::failed(const QString &what, ErrorType error, const QVariant &data)
{
    const QString detail = data.toString();
    fail(QStringLiteral("could not %1 %2: %3%4")
                 .arg(what, m_label, errorDescription(error),
                      detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)));
}

// Done is final, here and in fail(): the first outcome wins and finished is emitted once, however
// many late answers follow. The step is set before the signal, so a receiver that calls back in
// finds the backup over.
void StickBackup::succeed(const QString &message)
{
    if (m_step == Step::Done)
        return;
    enter(Step::Done);
    Q_EMIT finished(true, message);
}

void StickBackup::fail(const QString &message)
{
    if (m_step == Step::Done)
        return;
    enter(Step::Done);
    Q_EMIT finished(false, message);
}

// Each step change in this code passes through here, which keeps the connections and the timer in
// line with the step. A step must therefore be entered before its own signals are connected.
void StickBackup::enter(Step step)
{
    // The signals of the step before lead nowhere now.
    if (m_access)
        disconnect(m_access, nullptr, this, nullptr);
    if (m_driveFacade)
        disconnect(m_driveFacade, nullptr, this, nullptr);
    m_step = step;
    // Waiting for the stick and copying have no time limit, as they depend on the user and on the
    // amount of data.
    const bool waitsForTheSystem = step == Step::Mounting || step == Step::Unmounting
            || step == Step::Removing;
    if (waitsForTheSystem)
        m_timeout.start();
    else
        m_timeout.stop();
}
