// SPDX-License-Identifier: MIT
#include "dbusservice.h"

#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// The answer to one call, posted to this object by QDBusConnection::callWithCallback.
class DBusServiceCall : public QObject
{
    Q_OBJECT
public:
    DBusServiceCall(DBusService::Handler done, QObject *parent)
        : QObject(parent), m_done(std::move(done))
    {
    }

    // Can act only once: the exchange empties m_done, so a second answer finds no handler. The
    // handler is moved into a local because it may destroy the context, and with it this object,
    // while it is still running.
    void finish(const QDBusMessage &answer)
    {
        // Scheduled before the handler runs, as nothing in this object may be touched after it.
        deleteLater();
        if (const DBusService::Handler done = std::exchange(m_done, {}))
            done(answer);
    }

public Q_SLOTS:
    void replied(const QDBusMessage &reply) { finish(reply); }
    void failed(const QDBusError &error) { finish(QDBusMessage::createError(error)); }

private:
    DBusService::Handler m_done;
};

} // namespace

DBusService::DBusService(const QDBusConnection &bus, const QString &name, QObject *parent)
    : QObject(parent), m_bus(bus), m_name(name)
{
    // Watching for owner change covers a service that appears, one that leaves and one replaced by
    // another process.
    auto *watcher = new QDBusServiceWatcher(name, m_bus, QDBusServiceWatcher::WatchForOwnerChange,
                                            this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &newOwner) {
                Q_EMIT ownerChanged(oldOwner, newOwner);
            });
}

DBusService::~DBusService() = default;

// The subscription is stored before the bus connection is made, so dispatch() can find it for the
// first signal that arrives. The signature is not given to the bus connection; dispatch() compares
// it.
void DBusService::onSignal(const QString &path, const QString &interface, const QString &member,
                           const QString &signature, Handler handler, const QString &arg0)
{
    m_subscriptions.append({ path, interface, member, signature, arg0, std::move(handler) });
    m_bus.connect(QString(), path, interface, member,
                  arg0.isEmpty() ? QStringList() : QStringList{ arg0 }, QString(), this,
                  SLOT(dispatch(QDBusMessage)));
}

void DBusService::dispatch(const QDBusMessage &signal)
{
    // With no owner set every signal is dropped, so the client has to call setOwner() before any
    // handler can run.
    if (m_owner.isEmpty() || signal.service() != m_owner)
        return;
    // A copy: a handler may subscribe.
    const QList<Subscription> subscriptions = m_subscriptions;
    // The first subscription that fits takes the signal and ends the search. A signal without
    // arguments yields an empty string here, so it cannot match a subscription that asks for an
    // arg0.
    for (const Subscription &subscription : subscriptions) {
        if (subscription.member == signal.member() && subscription.interface == signal.interface()
            && (subscription.path.isEmpty() || subscription.path == signal.path())
            && subscription.signature == signal.signature()
            && (subscription.arg0.isEmpty()
                || signal.arguments().value(0).toString() == subscription.arg0)) {
            subscription.handler(signal);
            return;
        }
    }
}

// The call object is a child of context, so destroying context destroys it and the handler with
// it. With a null context it has no parent and is freed by finish() alone.
void DBusService::call(const QDBusMessage &message, int timeout, QObject *context, Handler done)
{
    auto *call = new DBusServiceCall(std::move(done), context);
    // False means the message could not be sent, so neither slot would ever be called. The error
    // is queued instead of delivered directly, which keeps done from running before call() has
    // returned; the queued event is dropped if the call object is gone by then.
    if (!m_bus.callWithCallback(message, call, SLOT(replied(QDBusMessage)),
                                SLOT(failed(QDBusError)), timeout)) {
        const QDBusMessage error = QDBusMessage::createError(m_bus.lastError());
        QMetaObject::invokeMethod(call, [call, error] { call->finish(error); },
                                  Qt::QueuedConnection);
    }
}

// Goes through call() to the bus daemon itself, so it has the same guarantees on delivery and
// context as a call to the service.
void DBusService::askOwner(int timeout, QObject *context, Handler done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    message.setArguments({ m_name });
    call(message, timeout, context, std::move(done));
}

// Checks the signature before readArgument() extracts anything, since streaming a QDBusArgument
// into a type of another shape does not give usable values. On a signature mismatch out has
// already been assigned.
bool DBusService::isArgument(const QVariant &value, const char *signature, QDBusArgument *out)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return false;
    *out = value.value<QDBusArgument>();
    return out->currentSignature() == QLatin1String(signature);
}

bool DBusService::readProperties(const QVariant &value, QVariantMap *out)
{
    if (!readArgument(value, "a{sv}", out))
        return false;
    // Unwraps until a plain value is left: a 5 wrapped in two further variants takes two passes
    // and is stored as 5. Values nested inside a list or map are not visited.
    for (auto it = out->begin(); it != out->end(); ++it) {
        while (it->userType() == qMetaTypeId<QDBusVariant>())
            *it = it->value<QDBusVariant>().variant();
    }
    return true;
}

// The map is read first, so on failure interface and invalidated keep what they held. A signal
// with fewer than two arguments gives an invalid QVariant and fails the same way.
bool DBusService::readPropertiesChanged(const QDBusMessage &signal, QString *interface,
                                        QVariantMap *changed, QStringList *invalidated)
{
    const QVariantList arguments = signal.arguments();
    if (!readProperties(arguments.value(1), changed))
        return false;
    *interface = arguments.value(0).toString();
    *invalidated = arguments.value(2).toStringList();
    return true;
}

// Removal comes last, so a name in both lists ends up absent: {A: 1} with changed {A: 2, B: 3} and
// invalidated [A] becomes {B: 3}.
void DBusService::mergeProperties(QVariantMap *properties, const QVariantMap &changed,
                                  const QStringList &invalidated)
{
    for (auto change = changed.cbegin(); change != changed.cend(); ++change)
        properties->insert(change.key(), change.value());
    for (const QString &name : invalidated)
        properties->remove(name);
}

QString DBusService::objectPath(const QVariant &value)
{
    return value.value<QDBusObjectPath>().path();
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#include "dbusservice.moc"
