// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_DBUSOBJECTMIRROR_H
#define CORVANE_BACKENDS_LINUX_DBUSOBJECTMIRROR_H

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

class QDBusMessage;

namespace Corvane {
namespace Backends {
namespace Linux {

// The objects of a service's object manager (org.freedesktop.DBus.ObjectManager) as its
// GetManagedObjects answer and its signals since describe them: each object path with its
// interfaces and their properties. Each function takes a message of the signature it names and
// answers false, changing nothing, for one of another shape.
class DBusObjectMirror
{
public:
    using Interfaces = QMap<QString, QVariantMap>;

    const QHash<QString, Interfaces> &objects() const { return m_objects; }
    // The interfaces of path; empty for an object not known.
    Interfaces interfaces(const QString &path) const { return m_objects.value(path); }
    void clear() { m_objects.clear(); }

    // Every object anew from a GetManagedObjects reply (a{oa{sa{sv}}}).
    bool load(const QDBusMessage &reply);
    // InterfacesAdded (oa{sa{sv}}): the object gets the interfaces, or their properties anew.
    bool addInterfaces(const QDBusMessage &signal);
    // InterfacesRemoved (oas): an object left without interfaces is forgotten.
    bool removeInterfaces(const QDBusMessage &signal);
    // PropertiesChanged (sa{sv}as) of an object: merged into that interface, when the object
    // has it.
    bool changeProperties(const QDBusMessage &signal);

private:
    QHash<QString, Interfaces> m_objects;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
