#include "managerbase_p.h"

#include "backends/fake/fakemanager.h"

#include <QtCore/QtGlobal>

namespace Corvane {

ManagerBasePrivate::ManagerBasePrivate() = default;

ManagerBasePrivate::~ManagerBasePrivate()
{
    qDeleteAll(m_backends);
}

void ManagerBasePrivate::createBackends()
{
    const QString machineFile = QString::fromLocal8Bit(qgetenv("CORVANE_FAKEHW"));
    if (!machineFile.isEmpty())
        m_backends.append(new Backends::Fake::FakeManager(nullptr, machineFile));
}

} // namespace Corvane
