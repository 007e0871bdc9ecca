// SPDX-License-Identifier: MIT
#include "dbusobjectmirror.h"

#include "dbusservice.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>

namespace Corvane {
namespace Backends {
namespace Linux {

// Keeps a local copy of a D-Bus object tree in m_objects: object path, then interface name, then
// properties. load() replaces the copy from a full reply, and the other three methods apply later
// signals to it. Each checks the message signature first and returns false, with the copy
// untouched, when it does not match; true means the message was understood, not that anything
// changed.
bool DBusObjectMirror::load(const QDBusMessage &reply)
{
    QMap<QDBusObjectPath, Interfaces> objects;
    if (reply.signature() != QLatin1String("a{oa{sa{sv}}}")
        || !DBusService::readArgument(reply.arguments().value(0), "a{oa{sa{sv}}}", &objects))
        return false;
    // Cleared only after decoding succeeded, so a malformed reply keeps the previous objects.
    m_objects.clear();
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        m_objects.insert(it.key().path(), it.value());
    return true;
}

bool DBusObjectMirror::addInterfaces(const QDBusMessage &signal)
{
    Interfaces added;
    if (signal.signature() != QLatin1String("oa{sa{sv}}")
        || !DBusService::readArgument(signal.arguments().value(1), "a{sa{sv}}", &added))
        return false;
    // Creates the entry when the path is new.
    Interfaces &object = m_objects[DBusService::objectPath(signal.arguments().value(0))];
    // An interface already present has its whole property map replaced; those not named stay.
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        object.insert(it.key(), it.value());
    return true;
}

bool DBusObjectMirror::removeInterfaces(const QDBusMessage &signal)
{
    if (signal.signature() != QLatin1String("oas"))
        return false;
    const auto object = m_objects.find(DBusService::objectPath(signal.arguments().value(0)));
    if (object == m_objects.end())
        return true;
    for (const QString &interface : signal.arguments().value(1).toStringList())
        object->remove(interface);
    // Removing one of two interfaces keeps the object; removing both drops its path.
    if (object->isEmpty())
        m_objects.erase(object);
    return true;
}

bool DBusObjectMirror::changeProperties(const QDBusMessage &signal)
{
    QString interface;
    QVariantMap changed;
    QStringList invalidated;
    if (signal.signature() != QLatin1String("sa{sv}as")
        || !DBusService::readPropertiesChanged(signal, &interface, &changed, &invalidated))
        return false;
    const auto object = m_objects.find(signal.path());
    if (object == m_objects.end())
        return true;
    // Changes for an unknown interface are dropped, so no partial property map appears.
    const auto properties = object->find(interface);
    if (properties != object->end())
        DBusService::mergeProperties(&properties.value(), changed, invalidated);
    return true;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
