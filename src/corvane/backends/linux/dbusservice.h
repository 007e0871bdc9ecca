// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_DBUSSERVICE_H
#define CORVANE_BACKENDS_LINUX_DBUSSERVICE_H

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <functional>

namespace Corvane {
namespace Backends {
namespace Linux {

// A system service on a bus as a client of it sees it, never blocking: the owner of its name,
// the signals that owner sends, and calls to it.
// - The owner is the unique name the client sets: the one the name watcher reports
//   (ownerChanged), that a reply from the service carries, or that askOwner() learns (the
//   watcher reports no change for a service that owned its name already).
// - Signals are matched by path and interface rather than by the service's name (QtDBus would
//   ask for the name's owner with a blocking call), and each is handed on only when it comes
//   from the owner known and has the signature expected: no other peer can feed the client.
// - The answer of a call comes from the event loop as one event, queued in the order the bus
//   delivered it among the service's signals, so a signal sent after the answer is handled
//   after it (QDBusConnection::callWithCallback; a QDBusPendingCallWatcher made after its
//   reply came in takes two event hops, and a signal sent after the reply could overtake it).
class DBusService : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QDBusMessage &)>;

    DBusService(const QDBusConnection &bus, const QString &name, QObject *parent = nullptr);
    ~DBusService() override;

    QDBusConnection bus() const { return m_bus; }
    QString name() const { return m_name; }
    // The unique name of the service's owner; empty while unknown or when the name has none.
    QString owner() const { return m_owner; }
    void setOwner(const QString &owner) { m_owner = owner; }

    // Hands each signal member of interface (at path, or any path when it is empty) whose
    // first argument is arg0 (any when empty) and whose signature is signature to handler,
    // when the owner sent it. The signals of two calls must not overlap.
    void onSignal(const QString &path, const QString &interface, const QString &member,
                  const QString &signature, Handler handler, const QString &arg0 = QString());

    // Sends the method call message; done gets the reply, or the error as an error message,
    // once, from the event loop, unless context is gone by then.
    void call(const QDBusMessage &message, int timeout, QObject *context, Handler done);
    // Asks the bus who owns the name; done gets the reply ("s" with the owner, or an error
    // such as NameHasNoOwner). The owner is not set: the caller decides whether it still
    // applies.
    void askOwner(int timeout, QObject *context, Handler done);

    // Reads an argument that arrived either converted or as a QDBusArgument of signature;
    // false when it has another type.
    template<typename T>
    static bool readArgument(const QVariant &value, const char *signature, T *out);
    // Reads a property map (a{sv}); a value sent as a variant inside the variant is read as the
    // value itself.
    static bool readProperties(const QVariant &value, QVariantMap *out);
    // The interface, changed values and invalidated names of a PropertiesChanged signal of the
    // signature sa{sv}as; false when its map is malformed.
    static bool readPropertiesChanged(const QDBusMessage &signal, QString *interface,
                                      QVariantMap *changed, QStringList *invalidated);
    // Lays changed values and invalidated names over properties, as PropertiesChanged means.
    static void mergeProperties(QVariantMap *properties, const QVariantMap &changed,
                                const QStringList &invalidated);
    // The path of an object path argument; empty for any other type.
    static QString objectPath(const QVariant &value);

Q_SIGNALS:
    // The name watcher saw the name change owners; either may be empty (the service came, or
    // left). owner() is not changed: the client decides whether the news applies to the
    // owner it knows, and sets the new one.
    void ownerChanged(const QString &oldOwner, const QString &newOwner);

private Q_SLOTS:
    void dispatch(const QDBusMessage &signal);

private:
    struct Subscription
    {
        QString path;
        QString interface;
        QString member;
        QString signature;
        QString arg0;
        Handler handler;
    };

    static bool isArgument(const QVariant &value, const char *signature, QDBusArgument *out);

    QDBusConnection m_bus;
    QString m_name;
    QString m_owner;
    QList<Subscription> m_subscriptions;
};

template<typename T>
bool DBusService::readArgument(const QVariant &value, const char *signature, T *out)
{
    if (value.userType() == qMetaTypeId<T>()) {
        *out = value.value<T>();
        return true;
    }
    QDBusArgument argument;
    if (!isArgument(value, signature, &argument))
        return false;
    argument >> *out;
    return true;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
