// SPDX-License-Identifier: MIT
#include "udisksclient.h"

#include "dbusservice.h"

#include <corvane/logging_p.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// Carries out mount, unmount, eject and power-off requests for a device file by calling the
// UDisks2 service over D-Bus, and hands each outcome to the request's callback. A request waits in
// whenKnown until the service's objects are mirrored in m_objects and its device file is resolved
// to an object path; checks on the mirror then decide which calls to send. m_state goes from
// Unloaded through Loading to Loaded, and the service's signals change the mirror only while it is
// Loaded. Requests that need several calls run them one after another through runSteps, and
// resultOf turns each reply into a result with a readable message.
const QString Service = QStringLiteral("org.freedesktop.UDisks2");
const QString RootPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString ObjectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString BlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString FilesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString EncryptedInterface = QStringLiteral("org.freedesktop.UDisks2.Encrypted");
const QString DriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");

using Interfaces = DBusObjectMirror::Interfaces;

QString objectPath(const QVariant &value)
{
    return DBusService::objectPath(value);
}

// An object without the Block interface, or without the property, gives an invalid QVariant, so
// callers can compare the result without testing for the interface first.
QVariant blockValue(const Interfaces &object, const char *name)
{
    return object.value(BlockInterface).value(QLatin1String(name));
}

// A byte string property ("ay") of the service ends with a NUL that is not part of the text.
QString byteString(const QVariant &value)
{
    QByteArray bytes = value.toByteArray();
    // At most one NUL is removed: the ten bytes of "/dev/sda1" and its NUL become nine, and a
    // value without a NUL is kept whole.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromLocal8Bit(bytes);
}

// MountPoints is an array of byte strings ("aay"); any other shape reads as no mount point.
QStringList byteStrings(const QVariant &value)
{
    QStringList texts;
    // QtDBus leaves a nested array inside a variant as a QDBusArgument that is still to be read,
    // so anything else, an absent property included, ends here with an empty list.
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return texts;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // The signature is compared before the extraction below, because reading a QDBusArgument as a
    // type it does not hold gives no usable list.
    if (argument.currentSignature() != QLatin1String("aay"))
        return texts;
    QList<QByteArray> list;
    argument >> list;
    for (const QByteArray &bytes : std::as_const(list))
        texts.append(byteString(bytes));
    return texts;
}

struct OptionRule
{
    const char *method;
    const char *key;
    int type;
};

} // namespace

void UDisksClient::Request::finish(const UDisksResult &result) const
{
    // hasContext tells a context that has gone since the request was made from a request made
    // without one: the first is dropped unanswered, the second still gets its answer.
    if (hasContext && !context)
        return;
    // A request may come without a callback; its calls are made all the same and the result is
    // dropped.
    if (done)
        done(result);
}

// Connects the signal handlers but reads no objects: the first request that needs them starts the
// load.
UDisksClient::UDisksClient(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_service(new DBusService(bus, Service, this))
{
    connect(m_service, &DBusService::ownerChanged, this,
            [this](const QString &, const QString &newOwner) { onOwnerChanged(newOwner); });
    // Once loaded, the objects follow the service's object manager.
    m_service->onSignal(RootPath, ObjectManagerInterface, QStringLiteral("InterfacesAdded"),
                        QStringLiteral("oa{sa{sv}}"), [this](const QDBusMessage &signal) {
                            // An announcement that arrives in the Unloaded or Loading state is not
                            // applied, since the next GetManagedObjects reply fills the mirror as
                            // a whole.
                            if (m_state == State::Loaded && m_objects.addInterfaces(signal))
                                Q_EMIT objectsChanged();
                        });
    m_service->onSignal(RootPath, ObjectManagerInterface, QStringLiteral("InterfacesRemoved"),
                        QStringLiteral("oas"), [this](const QDBusMessage &signal) {
                            if (m_state == State::Loaded && m_objects.removeInterfaces(signal))
                                Q_EMIT objectsChanged();
                        });
    // These interfaces hold the properties that decisions are based on: Drive and
    // CryptoBackingDevice of a block device, MountPoints of a file system, CanPowerOff and
    // Ejectable of a drive. For Encrypted only its presence counts, so its property changes are
    // not followed.
    for (const QString &interface : { BlockInterface, FilesystemInterface, DriveInterface }) {
        m_service->onSignal(QString(), PropertiesInterface, QStringLiteral("PropertiesChanged"),
                            QStringLiteral("sa{sv}as"),
                            [this](const QDBusMessage &signal) {
                                // A property change updates the mirror without emitting
                                // objectsChanged, unlike an added or removed interface.
                                if (m_state == State::Loaded)
                                    m_objects.changeProperties(signal);
                            },
                            interface);
    }
}

UDisksClient::~UDisksClient() = default;

// Maps each option name that may be sent to the exact QVariant type its value must have. No
// conversion is tried: "force" given as the string "true" does not count as a Bool.
const QHash<QString, int> &UDisksClient::allowedOptions()
{
    static const QHash<QString, int> options = {
        { QStringLiteral("fstype"), QMetaType::QString },
        { QStringLiteral("options"), QMetaType::QString },
        { QStringLiteral("force"), QMetaType::Bool },
        { QStringLiteral("auth.no_user_interaction"), QMetaType::Bool },
    };
    return options;
}

// An option with an unknown name, another type or an unfit text is left out silently and the rest
// is still sent, so the result can be an empty map.
QVariantMap UDisksClient::filteredOptions(const QVariantMap &options)
{
    // Mount options are a comma list of words such as "ro,noexec,uid=1000".
    static const QRegularExpression plainList(QStringLiteral("^[A-Za-z0-9_.=,-]*$"));
    QVariantMap sent;
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        const auto rule = allowedOptions().constFind(it.key());
        if (rule == allowedOptions().cend() || it.value().userType() != *rule)
            continue;
        // One unfit character drops the whole "options" entry, not just the word it is in:
        // "ro,uid=1000" is kept, while "ro, noexec" is left out because of its blank.
        if (it.key() == QLatin1String("options")
            && !plainList.match(it.value().toString()).hasMatch())
            continue;
        sent.insert(it.key(), it.value());
    }
    return sent;
}

// A name missing from the table gives OperationFailed. NotMounted is such a name, which is why
// runSteps looks at the reply's error name and not at this type. DriverMissing also makes resultOf
// replace the message with advice on starting the service.
Corvane::ErrorType UDisksClient::errorType(const QString &dbusErrorName)
{
    static const QHash<QString, Corvane::ErrorType> table = {
        { QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorized"), Corvane::PermissionDenied },
        { QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"),
          Corvane::PermissionDenied },
        { QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedDismissed"),
          Corvane::PermissionDenied },
        { QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"), Corvane::DeviceBusy },
        { QStringLiteral("org.freedesktop.UDisks2.Error.Cancelled"), Corvane::OperationCanceled },
        { QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), Corvane::DriverMissing },
        { QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"), Corvane::DriverMissing },
        { QStringLiteral("org.freedesktop.DBus.Error.Disconnected"), Corvane::DriverMissing },
    };
    return table.value(dbusErrorName, Corvane::OperationFailed);
}

// Answers from the mirror without asking the service, so the list is empty until a first load has
// succeeded and again after the service's owner has changed.
QStringList UDisksClient::knownDevices() const
{
    QStringList devices;
    for (const Interfaces &object : m_objects.objects()) {
        if (!object.value(BlockInterface).isEmpty())
            devices.append(byteString(blockValue(object, "Device")));
    }
    // The mirror is a hash without a fixed order; sorting gives callers the same list for the same
    // devices.
    devices.sort();
    return devices;
}

// The options are filtered before the wait, then the path is resolved, checked by blockCheck and
// given to the Filesystem interface. The callback gets the mount point in mountPath on success.
void UDisksClient::mount(const QString &deviceFile, const QVariantMap &options,
                         QObject *context, Callback done)
{
    const Request request{ context, context != nullptr, std::move(done) };
    const QVariantMap sent = filteredOptions(options);
    whenKnown(deviceFile, request, [this, request, deviceFile, sent](const QString &path) {
        const QString problem = blockCheck(path, deviceFile, true);
        if (!problem.isEmpty())
            return request.finish({ Corvane::OperationFailed, problem, {} });
        call(path, FilesystemInterface, QStringLiteral("Mount"), { sent }, QStringLiteral("s"),
             [request](UDisksResult result, const QDBusMessage &reply) {
                 // The argument is read only when resultOf found no error, which includes that the
                 // reply has the signature "s"; otherwise mountPath stays empty.
                 if (result.error == Corvane::NoError)
                     result.mountPath = reply.arguments().value(0).toString();
                 request.finish(result);
             });
    });
}

// A plain file system takes one Unmount call with the filtered options. An encrypted container
// takes a list of steps instead, and runSteps sends those with an empty option map, so the
// request's options play no part there.
void UDisksClient::unmount(const QString &deviceFile, const QVariantMap &options,
                           QObject *context, Callback done)
{
    const Request request{ context, context != nullptr, std::move(done) };
    const QVariantMap sent = filteredOptions(options);
    whenKnown(deviceFile, request, [this, request, deviceFile, sent](const QString &path) {
        // Tearing down an unlocked container unmounts its clear side and locks it again.
        if (!path.isEmpty() && isContainer(m_objects.interfaces(path))) {
            const QStringList clear = clearSidesOf(path);
            // A container without a clear side is locked, which leaves nothing to unmount or lock;
            // the request fails before any call is sent.
            if (clear.isEmpty()) {
                return request.finish({ Corvane::OperationFailed,
                                        tr("%1 is an encrypted container that is locked "
                                           "already.").arg(deviceFile),
                                        {} });
            }
            QList<Step> steps;
            for (const QString &side : clear) {
                // A clear side that is not mounted gets no step, as its Unmount would only be
                // refused.
                if (isMounted(m_objects.interfaces(side)))
                    steps.append({ side, FilesystemInterface, QStringLiteral("Unmount") });
            }
            // Lock comes last because a container cannot be locked while a file system on its
            // clear side is mounted. It also keeps the list from being empty, which runSteps
            // requires.
            steps.append({ path, EncryptedInterface, QStringLiteral("Lock") });
            return runSteps(steps, request);
        }
        // With mounting false, the advice about encrypted volumes is skipped; what remains is the
        // test for an unknown device and for a missing Filesystem interface.
        const QString problem = blockCheck(path, deviceFile, false);
        if (!problem.isEmpty())
            return request.finish({ Corvane::OperationFailed, problem, {} });
        // NotMounted is reported as a failure here, whereas runSteps takes it as done.
        call(path, FilesystemInterface, QStringLiteral("Unmount"), { sent }, QString(),
             [request](const UDisksResult &result, const QDBusMessage &) {
                 request.finish(result);
             });
    });
}

// A Filesystem interface rules a container out, whatever else the object offers. The IdType test
// also catches a LUKS volume for which the service shows no Encrypted interface.
bool UDisksClient::isContainer(const Interfaces &object)
{
    return !object.contains(FilesystemInterface)
            && (object.contains(EncryptedInterface)
                || blockValue(object, "IdType").toString() == QLatin1String("crypto_LUKS"));
}

// The Filesystem interface alone does not mean mounted: an unmounted file system has it too, with
// an empty MountPoints list.
bool UDisksClient::isMounted(const Interfaces &object)
{
    return object.contains(FilesystemInterface)
            && !byteStrings(object.value(FilesystemInterface).value(QStringLiteral("MountPoints")))
                        .isEmpty();
}

// The clear side is the device that appears when a container is unlocked. D-Bus has no null object
// path, so the service writes "/" for a device that has no container behind it.
bool UDisksClient::isClearSide(const Interfaces &object)
{
    const QString backing = objectPath(blockValue(object, "CryptoBackingDevice"));
    return !backing.isEmpty() && backing != QLatin1String("/");
}

// The link is stored only on the clear side, so every object is searched for one that names this
// container. An empty list means that the container is locked.
QStringList UDisksClient::clearSidesOf(const QString &containerPath) const
{
    QStringList sides;
    for (auto it = m_objects.objects().cbegin(); it != m_objects.objects().cend(); ++it) {
        if (objectPath(blockValue(*it, "CryptoBackingDevice")) == containerPath)
            sides.append(it.key());
    }
    return sides;
}

void UDisksClient::eject(const QString &deviceFile, QObject *context, Callback done)
{
    releaseDrive(deviceFile, QStringLiteral("Eject"),
                 Request{ context, context != nullptr, std::move(done) });
}

void UDisksClient::powerOff(const QString &deviceFile, QObject *context, Callback done)
{
    releaseDrive(deviceFile, QStringLiteral("PowerOff"),
                 Request{ context, context != nullptr, std::move(done) });
}

// A path is returned only if the mirror also holds that object with its Drive interface, so
// callers can read the drive's properties straight away. An unknown device, or one whose Drive is
// "/", gives an empty string.
QString UDisksClient::driveOf(const QString &deviceFile) const
{
    const QString path = objectPathOf(deviceFile);
    const QString drive = objectPath(blockValue(m_objects.interfaces(path), "Drive"));
    return !drive.isEmpty() && drive != QLatin1String("/")
                    && m_objects.interfaces(drive).contains(DriveInterface)
            ? drive
            : QString();
}

// Never starts a load. When known is set to false, the returned false says nothing about the
// drive, so callers must look at known first; it is written on each call and must not be null.
bool UDisksClient::canPowerOff(const QString &deviceFile, bool *known) const
{
    const QString drive = m_state == State::Loaded ? driveOf(deviceFile) : QString();
    *known = !drive.isEmpty();
    return *known
            && m_objects.interfaces(drive)
                       .value(DriveInterface)
                       .value(QStringLiteral("CanPowerOff"))
                       .toBool();
}

void UDisksClient::releaseDrive(const QString &deviceFile, const QString &method,
                                const Request &request)
{
    // What to unmount and lock is read from the service afresh: the objects known may lag
    // behind a mount or unmount that the mount table has shown already, and a step left out
    // makes the drive refuse, one too many fails.
    if (m_state == State::Loaded)
        m_state = State::Unloaded;
    // With the state now Unloaded, this starts a new read of the objects; if a load was already
    // running, the request joins that one.
    whenKnown(deviceFile, request, [this, request, deviceFile, method](const QString &path) {
        if (path.isEmpty()) {
            return request.finish({ Corvane::OperationFailed,
                                    tr("The disk service does not know %1; check that the "
                                       "device still exists.").arg(deviceFile),
                                    {} });
        }
        // The request works on the whole drive: naming one partition of a stick also releases its
        // other partitions.
        const QString drive = driveOf(deviceFile);
        if (drive.isEmpty()) {
            return request.finish({ Corvane::OperationFailed,
                                    tr("%1 belongs to no drive that the disk service can "
                                       "eject.").arg(deviceFile),
                                    {} });
        }
        // A drive that cannot be switched off may still give its medium back; one that can
        // do neither keeps its file systems mounted.
        QString last = method;
        const QVariantMap properties = m_objects.interfaces(drive).value(DriveInterface);
        if (method == QLatin1String("PowerOff")
            && !properties.value(QStringLiteral("CanPowerOff")).toBool()) {
            // With CanPowerOff false and Ejectable true, PowerOff becomes Eject; with both false,
            // the request ends before any step is built. A plain eject request does not pass
            // through this test, and the service decides on it.
            if (!properties.value(QStringLiteral("Ejectable")).toBool()) {
                return request.finish({ Corvane::OperationFailed,
                                        tr("The disk service can neither power off nor eject "
                                           "the drive of %1 (an internal disk); nothing was "
                                           "unmounted.").arg(deviceFile),
                                        {} });
            }
            last = QStringLiteral("Eject");
        }
        // As a file manager does: every mounted file system on the drive is unmounted (the
        // clear sides of its unlocked containers too), each unlocked container is locked, and
        // then the drive ejects or powers off.
        const auto driveOfObject = [](const Interfaces &object) {
            return objectPath(blockValue(object, "Drive"));
        };
        QList<Step> unmounts;
        QList<Step> locks;
        const QHash<QString, Interfaces> &objects = m_objects.objects();
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            // A clear side is matched through the Drive of its backing device. If container sdb2
            // lies on the drive and dm-0 names sdb2 as its CryptoBackingDevice, dm-0 counts as on
            // the drive.
            const bool onDrive = driveOfObject(*it) == drive
                    || (isClearSide(*it)
                        && driveOfObject(m_objects.interfaces(
                                   objectPath(blockValue(*it, "CryptoBackingDevice"))))
                                == drive);
            if (!onDrive)
                continue;
            if (isMounted(*it))
                unmounts.append({ it.key(), FilesystemInterface, QStringLiteral("Unmount") });
            // A locked container has no clear side and gets no step, since locking it again would
            // fail and stop the run.
            if (isContainer(*it) && !clearSidesOf(it.key()).isEmpty())
                locks.append({ it.key(), EncryptedInterface, QStringLiteral("Lock") });
        }
        // A clear side's file system goes before any other, so no container is held.
        std::stable_sort(unmounts.begin(), unmounts.end(), [this](const Step &a, const Step &b) {
            // True only for a clear side against another device. Two of the same kind compare as
            // equal, and the stable sort leaves them in the order they were found.
            return isClearSide(m_objects.interfaces(a.path))
                    && !isClearSide(m_objects.interfaces(b.path));
        });
        // For a drive with sdb1 mounted and sdb2 unlocked as a mounted dm-0, the steps are:
        // unmount dm-0, unmount sdb1, lock sdb2, then eject or power off the drive.
        runSteps(unmounts + locks + QList<Step>{ { drive, DriveInterface, last } }, request);
    });
}

// Sends the first step and calls itself with the rest from the reply, so that no step starts
// before the one ahead of it has succeeded. The first real failure ends the request: later steps
// are not sent and earlier ones are not undone. The list must not be empty, as takeFirst needs an
// entry.
void UDisksClient::runSteps(QList<Step> steps, Request request)
{
    const Step step = steps.takeFirst();
    call(step.path, step.interface, step.method, { QVariantMap() }, QString(),
         [this, steps, request, step](const UDisksResult &result, const QDBusMessage &reply) {
             // The objects are known as the service last announced them: a file system that
             // was unmounted since (the mount table often tells before the service's signal
             // arrives) is what the step asked for.
             const bool unmountedAlready = step.method == QLatin1String("Unmount")
                     && reply.errorName()
                             == QLatin1String("org.freedesktop.UDisks2.Error.NotMounted");
             // NotMounted on an Unmount step counts as success, so the run goes on to the Lock or
             // drive step behind it. Any other error, or the end of the list, finishes the
             // request.
             if ((result.error != Corvane::NoError && !unmountedAlready) || steps.isEmpty())
                 return request.finish(unmountedAlready ? UDisksResult() : result);
             runSteps(steps, request);
         });
}

void UDisksClient::whenLoaded(std::function<void(const UDisksResult &)> next)
{
    if (m_state == State::Loaded) {
        // Answers are always delivered from the event loop, never inside the request.
        QTimer::singleShot(0, this, [next = std::move(next)] { next({}); });
        return;
    }
    // Queued before the load starts, so that its reply serves this request as well. In the Loading
    // state nothing more is sent: one load answers all who wait.
    m_waiting.append(std::move(next));
    if (m_state == State::Unloaded)
        loadObjects();
}

// Calls next with the object path of the device, or with an empty path if the device is still
// unknown after a second read, so next must handle both. If a load fails, the request is finished
// with that error and next is not called.
void UDisksClient::whenKnown(const QString &deviceFile, const Request &request,
                             std::function<void(const QString &)> next)
{
    const auto answer = [this, deviceFile, request, next](const UDisksResult &loaded) {
        if (loaded.error != Corvane::NoError)
            return request.finish(loaded);
        // The path is looked up only now, because the objects may have been read anew since the
        // request was made.
        next(objectPathOf(deviceFile));
    };
    whenLoaded([this, deviceFile, answer](const UDisksResult &loaded) {
        if (loaded.error != Corvane::NoError || !objectPathOf(deviceFile).isEmpty())
            return answer(loaded);
        // A device just plugged in may be known to the service before its signal reached
        // this client: read the objects once more before giving up.
        if (m_state == State::Loaded)
            m_state = State::Unloaded;
        // If another waiting request has already begun the second read, the state is Loading and
        // this one joins it. The answer is final either way, so an unknown device cannot cause
        // endless loads.
        whenLoaded(answer);
    });
}

void UDisksClient::loadObjects()
{
    m_state = State::Loading;
    call(RootPath, ObjectManagerInterface, QStringLiteral("GetManagedObjects"), {},
         QStringLiteral("a{oa{sa{sv}}}"),
         [this](const UDisksResult &result, const QDBusMessage &reply) {
             if (result.error == Corvane::NoError) {
                 // The sender of the reply is recorded as the service's owner together with the
                 // objects it sent.
                 m_service->setOwner(reply.service());
                 m_objects.load(reply);
             }
             // Set before the waiting requests run, because they test m_state. A failure goes back
             // to Unloaded, so the next request tries again.
             m_state = result.error == Corvane::NoError ? State::Loaded : State::Unloaded;
             // The list is emptied before its entries run: an entry may call whenLoaded again and
             // append to m_waiting, which must not change the list being walked and must be kept
             // for the next load.
             const auto waiting = std::exchange(m_waiting, {});
             for (const auto &next : waiting)
                 next(result);
             if (result.error == Corvane::NoError)
                 Q_EMIT objectsChanged();
         });
}

QString UDisksClient::objectPathOf(const QString &deviceFile) const
{
    const QHash<QString, Interfaces> &objects = m_objects.objects();
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        // Drives and other objects without the Block interface have no device file; their empty
        // text would otherwise match an empty deviceFile.
        if (it->value(BlockInterface).isEmpty())
            continue;
        // Both names are compared as plain text: an unlocked volume can be found by its kernel
        // name or by the one the service prefers, but other links to the device are not resolved.
        if (byteString(blockValue(*it, "Device")) == deviceFile
            || byteString(blockValue(*it, "PreferredDevice")) == deviceFile)
            return it.key();
    }
    return QString();
}

// Returns the message for a request that cannot work, or an empty string if the call may be sent.
// The encryption tests come before the general one at the end, since encrypted volumes lack the
// Filesystem interface too and would get the less helpful text.
QString UDisksClient::blockCheck(const QString &path, const QString &deviceFile,
                                 bool mounting) const
{
    if (path.isEmpty())
        return tr("The disk service does not know %1; check that the device still exists.")
                .arg(deviceFile);
    const Interfaces object = m_objects.interfaces(path);
    if (isContainer(object) && mounting) {
        if (!clearSidesOf(path).isEmpty())
            return tr("%1 is an encrypted container that is unlocked already: mount the "
                      "unlocked volume on it instead.").arg(deviceFile);
        return tr("%1 is an encrypted container and needs its passphrase: unlock it first (the "
                  "desktop asks for the passphrase), then mount the unlocked volume that "
                  "appears.").arg(deviceFile);
    }
    // An encrypted volume the service offers no Encrypted interface for (a kind its version or
    // its cryptsetup cannot open).
    if (mounting && !object.contains(FilesystemInterface)
        && blockValue(object, "IdUsage").toString() == QLatin1String("crypto")) {
        return tr("%1 holds %2 encryption, which the disk service here cannot unlock: unlock it "
                  "with another tool (\"cryptsetup open\" opens BitLocker, TrueCrypt and "
                  "VeraCrypt volumes), then mount the unlocked volume that appears.")
                .arg(deviceFile, blockValue(object, "IdType").toString());
    }
    if (!object.contains(FilesystemInterface))
        return tr("%1 holds no file system that the disk service can mount.").arg(deviceFile);
    return QString();
}

// The common way out for all calls to the service. next gets the digested result and also the raw
// reply, which mount needs for its argument, runSteps for the error name and loadObjects for the
// objects.
void UDisksClient::call(const QString &path, const QString &interface, const QString &method,
                        const QVariantList &arguments, const QString &replySignature,
                        std::function<void(const UDisksResult &, const QDBusMessage &)> next)
{
    if (!m_service->bus().isConnected()) {
        // Without a bus connection QtDBus gives a call that never finishes: answer at once.
        QTimer::singleShot(0, this, [this, method, next = std::move(next)] {
            next({ Corvane::DriverMissing,
                   tr("There is no system bus to reach the disk service with %1 (%2); check "
                      "that the system's dbus-daemon runs, then try again.")
                           .arg(requestName(method), m_service->bus().lastError().message()),
                   {} },
                 QDBusMessage());
        });
        return;
    }
    qCDebug(lcDBus) << "disk service:" << method << "of" << interface << "on" << path;
    QDBusMessage message = QDBusMessage::createMethodCall(Service, path, interface, method);
    message.setArguments(arguments);
    QElapsedTimer timer;
    // Started just before the call is sent; resultOf uses the elapsed time to tell a timeout from
    // a service that went away early.
    timer.start();
    m_service->call(message, m_timeout, this,
                    [this, method, replySignature, timer,
                     next = std::move(next)](const QDBusMessage &reply) {
                        if (reply.type() != QDBusMessage::ReplyMessage)
                            qCDebug(lcDBus) << "disk service:" << method << "failed:"
                                            << reply.errorName() << reply.errorMessage();
                        next(resultOf(reply, method, replySignature, timer.elapsed()), reply);
                    });
}

QString UDisksClient::requestName(const QString &method)
{
    if (method == QLatin1String("Mount"))
        return tr("the mount request");
    if (method == QLatin1String("Unmount"))
        return tr("the unmount request");
    if (method == QLatin1String("Eject"))
        return tr("the eject request");
    if (method == QLatin1String("Lock"))
        return tr("the lock request");
    if (method == QLatin1String("PowerOff"))
        return tr("the power-off request");
    // Reached for GetManagedObjects, the remaining method this client calls.
    return tr("the request for its devices");
}

UDisksResult UDisksClient::resultOf(const QDBusMessage &reply, const QString &method,
                                    const QString &replySignature, qint64 elapsed) const
{
    UDisksResult result;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // A successful reply of another shape is turned into an error, so callers may read the
        // arguments without checking them. An empty replySignature demands a reply without
        // arguments, as for Unmount and Lock.
        if (reply.signature() != replySignature) {
            result.error = Corvane::OperationFailed;
            result.message = tr("The disk service answered %1 with a reply of type \"%2\" where "
                                "\"%3\" was expected; it may be a version this library does not "
                                "know.")
                                     .arg(requestName(method), reply.signature(), replySignature);
        }
        return result;
    }
    // A message that is neither a reply nor an error has no usable error name; the general Failed
    // name makes it an OperationFailed.
    const QString name = reply.type() == QDBusMessage::ErrorMessage
            ? reply.errorName() : QStringLiteral("org.freedesktop.DBus.Error.Failed");
    result.error = errorType(name);
    result.message = reply.errorMessage();
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
        // The bus reports NoReply both when time runs out and when the service quits. With
        // m_timeout at 25000, an error after 24950 ms counts as a timeout, as 25050 reaches the
        // limit, while one after 3000 ms means that the service quit. The 100 ms allow for a timer
        // that fires slightly early.
        result.message = elapsed + 100 >= m_timeout
                ? tr("The disk service did not answer %1 within %2 seconds; check that udisksd "
                     "is running and not stuck, then try again.")
                          .arg(requestName(method)).arg(m_timeout / 1000.0)
                : tr("The disk service quit before it answered %1; check that udisksd is "
                     "running, then try again.")
                          .arg(requestName(method));
    } else if (result.error == Corvane::DriverMissing) {
        result.message = tr("The disk service (%1) is not running on the system bus: install "
                            "udisks2 and start it (systemctl start udisks2), then try again.")
                                 .arg(Service);
    } else if (result.message.isEmpty()) {
        // Used only when the service sent no text of its own; otherwise its message is passed on
        // unchanged.
        result.message = tr("The disk service refused %1 (%2).").arg(requestName(method), name);
    }
    return result;
}

void UDisksClient::onOwnerChanged(const QString &newOwner)
{
    // A new owner is a new service: its objects are read again at the next request.
    m_service->setOwner(newOwner);
    // The load under way settles the state when its reply or error arrives. The call may itself
    // have started the service and so caused this change, and going back to Unloaded here would
    // let a second load start beside the first.
    if (m_state == State::Loading)
        return;
    // The same happens when the service goes away and newOwner is empty. Clearing the mirror keeps
    // lookups from returning objects of the former owner, and objectsChanged tells listeners that
    // the known devices are gone.
    m_state = State::Unloaded;
    m_objects.clear();
    Q_EMIT objectsChanged();
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
