#ifndef CORVANE_BACKENDS_FAKE_FAKEDEVICE_P_H
#define CORVANE_BACKENDS_FAKE_FAKEDEVICE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include "fakedevice.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

namespace Corvane {
namespace Backends {
namespace Fake {

// The state shared by every FakeDevice copied from one device.
class FakeDevice::Private : public QObject
{
    Q_OBJECT
public:
    QString udi;
    QMap<QString, QVariant> properties;
    QStringList interfaceNames;
    bool locked = false;
    QString lockReason;
    bool broken = false;

Q_SIGNALS:
    void propertyChanged(const QMap<QString, int> &changes);
    void conditionRaised(const QString &condition, const QString &reason);
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
