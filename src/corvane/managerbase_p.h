#ifndef CORVANE_MANAGERBASE_P_H
#define CORVANE_MANAGERBASE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <QtCore/QList>

class QObject;

namespace Corvane {

// The backend registry of one thread: decides which backends exist and owns them.
class ManagerBasePrivate
{
public:
    ManagerBasePrivate();
    virtual ~ManagerBasePrivate();

    // Creates the backends named by the environment: a fake machine when CORVANE_FAKEHW is set.
    void createBackends();

    // The backend managers in creation order. A copy, so callers may iterate while it changes.
    QList<QObject *> backends() const { return m_backends; }

private:
    QList<QObject *> m_backends;
};

} // namespace Corvane

#endif
