// SPDX-License-Identifier: MIT
#ifndef CORVANE_INTERFACETYPE_P_H
#define CORVANE_INTERFACETYPE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <corvane/deviceinterface.h>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>

namespace Corvane {

// One interface type of the table in interfacetype.cpp: its facade, the interface id of its
// backend contract and its description. Everything that lists interface types derives the list
// from that table.
class InterfaceType
{
public:
    DeviceInterface::Type type;
    // The contract's id, as declared by Q_DECLARE_INTERFACE.
    const char *interfaceId;
    // The untranslated description and its translator comment, in the context of
    // DeviceInterface (DeviceInterface::typeDescription() translates them).
    struct Description
    {
        const char *text;
        const char *comment;
    } description;
    // A new facade around a backend object that answers interfaceId.
    DeviceInterface *(*createFacade)(QObject *backendObject);
    // The facade's class.
    const QMetaObject *facadeClass;
    // The signatures of the facade's signals that belong to an optional part of the contract:
    // a backend class that does not offer that part may leave them out. Every other signal of
    // the facade must have a signal of the same signature in each backend class of the type.
    QList<QByteArray> optionalSignals;

    // Every interface type, in the order of the Type enumeration.
    static const QList<InterfaceType> &all();
    // The row of type, or null for Unknown, Last and values without an enumerator.
    static const InterfaceType *find(DeviceInterface::Type type);
    // The types of every row.
    static QSet<DeviceInterface::Type> types();
    // The optional signals of the rows of facadeClass and of the facade classes it refines.
    static QList<QByteArray> optionalSignalsOf(const QMetaObject *facadeClass);

    // The type whose backend objects implement Contract (an Ifaces class), for the backends'
    // own tables; Unknown for a class that is no contract of the table.
    template<class Contract>
    static DeviceInterface::Type ofContract()
    {
        return ofInterfaceId(qobject_interface_iid<Contract *>());
    }
    static DeviceInterface::Type ofInterfaceId(const char *interfaceId);
};

} // namespace Corvane

#endif
