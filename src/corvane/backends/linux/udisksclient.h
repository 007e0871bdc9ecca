// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_UDISKSCLIENT_H
#define CORVANE_BACKENDS_LINUX_UDISKSCLIENT_H

#include "dbusobjectmirror.h"

#include <corvane/deviceinterface.h>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

#include <functional>

class QDBusMessage;

namespace Corvane {
namespace Backends {
namespace Linux {

class DBusService;

// The disk service's answer to one request: NoError with the mount path (for a mount), or an
// error type and the service's message.
struct UDisksResult
{
    Corvane::ErrorType error = Corvane::NoError;
    QString message;
    QString mountPath;
};

// Mounts, unmounts and ejects block devices through the system's disk service, never blocking:
// every call is a QDBusMessage sent with callWithCallback, whose answer is handled in the order
// the bus delivered it among the service's signals.
// Devices are named by their device file (/dev/sdb1); the client maps them to the service's
// objects through one GetManagedObjects, cached and kept current by InterfacesAdded/Removed
// and PropertiesChanged, and dropped when the service leaves the bus.
//
// Each request ends in exactly one call of its callback, unless the context object is gone by
// then. A missing service, one that dies before it answers, no answer within timeout() and a
// reply of the wrong type all end in an error result. Nothing is passed to a shell; the only
// options sent are the ones named in allowedOptions(), with their types checked.
class UDisksClient : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const UDisksResult &)>;

    explicit UDisksClient(const QDBusConnection &bus = QDBusConnection::systemBus(),
                          QObject *parent = nullptr);
    ~UDisksClient() override;

    // How long one call to the service may take before it ends with an error. The default is
    // long because the service may be waiting for the user to authorize the request.
    int timeout() const { return m_timeout; }
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

    void mount(const QString &deviceFile, const QVariantMap &options, QObject *context,
               Callback done);
    // Unmounts the file system on deviceFile; for an unlocked encrypted container, unmounts
    // its clear side and locks the container.
    void unmount(const QString &deviceFile, const QVariantMap &options, QObject *context,
                 Callback done);
    // Unmounts every mounted file system of the drive that holds deviceFile, then ejects it.
    // The file systems and containers are read from the service anew for the request.
    void eject(const QString &deviceFile, QObject *context, Callback done);
    // Removes the drive that holds deviceFile safely: unmounts its file systems and locks its
    // unlocked containers as eject() does, then powers it off. A drive the service cannot
    // power off is ejected instead when it is ejectable (a card reader's card), and refused,
    // with nothing unmounted, when it is neither.
    void powerOff(const QString &deviceFile, QObject *context, Callback done);
    // The service's CanPowerOff of the drive that holds deviceFile, once the objects are
    // loaded; *known is false (and the answer false) before that or for a device it does not
    // know.
    bool canPowerOff(const QString &deviceFile, bool *known) const;

    // The option keys Mount and Unmount accept here with the type their value must have.
    static const QHash<QString, int> &allowedOptions();
    // The options of a request as they are sent: unknown keys and values of another type
    // dropped, mount option lists limited to plain words.
    static QVariantMap filteredOptions(const QVariantMap &options);
    static Corvane::ErrorType errorType(const QString &dbusErrorName);

    // Known block objects by device file (for tests and diagnostics); empty until loaded.
    QStringList knownDevices() const;

Q_SIGNALS:
    // The cached objects changed (loaded, added, removed, or dropped with the service).
    void objectsChanged();

private:
    using Interfaces = DBusObjectMirror::Interfaces;

    struct Request
    {
        QPointer<QObject> context;
        bool hasContext = false;
        Callback done;
        void finish(const UDisksResult &result) const;
    };

    void whenLoaded(std::function<void(const UDisksResult &)> next);
    // Calls next with the object path of deviceFile (empty when the service does not know
    // it) once the objects are loaded; a failure to load them finishes request instead.
    void whenKnown(const QString &deviceFile, const Request &request,
                   std::function<void(const QString &)> next);
    void loadObjects();
    QString objectPathOf(const QString &deviceFile) const;
    QString blockCheck(const QString &path, const QString &deviceFile, bool mounting) const;
    void call(const QString &path, const QString &interface, const QString &method,
              const QVariantList &arguments, const QString &replySignature,
              std::function<void(const UDisksResult &, const QDBusMessage &)> next);
    // The request of a method as the user knows it ("the mount request").
    static QString requestName(const QString &method);
    UDisksResult resultOf(const QDBusMessage &reply, const QString &method,
                          const QString &replySignature, qint64 elapsed) const;
    // One call of a request made of several (unmount, lock, eject), each with empty options.
    struct Step
    {
        QString path;
        QString interface;
        QString method;
    };
    // Calls the steps one after the other (there is at least one); the first error ends the
    // request, else the last step's answer does.
    void runSteps(QList<Step> steps, Request request);
    // Unmounts and locks what the drive holding deviceFile holds, then calls the drive's
    // method (Eject or PowerOff; for PowerOff, Eject when the drive cannot power off).
    void releaseDrive(const QString &deviceFile, const QString &method, const Request &request);
    // The object path of the drive that holds deviceFile; empty when it has none.
    QString driveOf(const QString &deviceFile) const;
    static bool isContainer(const Interfaces &object);
    static bool isClearSide(const Interfaces &object);
    static bool isMounted(const Interfaces &object);
    QStringList clearSidesOf(const QString &containerPath) const;
    void onOwnerChanged(const QString &newOwner);

    DBusService *m_service;
    int m_timeout = 120000;
    enum class State { Unloaded, Loading, Loaded } m_state = State::Unloaded;
    DBusObjectMirror m_objects;
    QList<std::function<void(const UDisksResult &)>> m_waiting;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
