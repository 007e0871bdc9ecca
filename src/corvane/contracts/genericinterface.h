// SPDX-License-Identifier: MIT
#ifndef CORVANE_CONTRACTS_GENERICINTERFACE_H
#define CORVANE_CONTRACTS_GENERICINTERFACE_H

//
//  W A R N I N G
//  -------------
//
// Backend contracts are not part of the Corvane API. They may change without notice.
//

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace Corvane {
namespace Ifaces {

// Raw property access. It stands alone: it does not derive from Ifaces::DeviceInterface.
// The two notifications are implemented as Qt signals by the implementing class.
class GenericInterface
{
public:
    virtual ~GenericInterface();

    virtual QVariant property(const QString &key) const = 0;
    virtual QMap<QString, QVariant> allProperties() const = 0;
    virtual bool propertyExists(const QString &key) const = 0;

protected:
    virtual void propertyChanged(const QMap<QString, int> &changes) = 0;
    virtual void conditionRaised(const QString &condition, const QString &reason) = 0;
};

} // namespace Ifaces
} // namespace Corvane

Q_DECLARE_INTERFACE(Corvane::Ifaces::GenericInterface, "org.nembra.Corvane.Ifaces.GenericInterface/0.1")

#endif
