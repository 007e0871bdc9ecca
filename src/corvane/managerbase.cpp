/*
 * Chooses the backend managers from the CORVANE_FAKEHW environment variable and keeps them until
 * the registry is destroyed. createBackends() appends to the list without clearing it, so a second
 * call would add managers again.
 */
#include "managerbase_p.h"

#include "backends/fake/fakemanager.h"
#ifdef CORVANE_HAVE_LINUX_BACKEND
#include "backends/linux/linuxmanager.h"
#endif

#include <QtCore/QtGlobal>

namespace Corvane {

ManagerBasePrivate::ManagerBasePrivate() = default;

ManagerBasePrivate::~ManagerBasePrivate()
{
    // Deletes the managers, so pointers obtained from backends() must not outlive the registry.
    qDeleteAll(m_backends);
}

void ManagerBasePrivate::createBackends()
{
    // Unset: this machine's own backends; a file: that fake machine alone; empty: none.
    if (!qEnvironmentVariableIsSet("CORVANE_FAKEHW")) {
#ifdef CORVANE_HAVE_LINUX_BACKEND
        if (Backends::Linux::LinuxManager::isAvailable())
            m_backends.append(new Backends::Linux::LinuxManager(nullptr));
#endif
        return;
    }
    const QString machineFile = QString::fromLocal8Bit(qgetenv("CORVANE_FAKEHW"));
    if (!machineFile.isEmpty())
        m_backends.append(new Backends::Fake::FakeManager(nullptr, machineFile));
}

} // namespace Corvane
