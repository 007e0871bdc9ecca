// SPDX-License-Identifier: MIT
#include "backendregistry_p.h"

#include <corvane/contracts/devicemanager.h>

#include <QtCore/QtGlobal>

namespace Corvane {

// Defined in each backend's folder. A platform backend's CMake file adds its sources and the
// definition CORVANE_HAVE_<NAME>_BACKEND to the library when it can be built.
extern const BackendFactory fakeBackendFactory;
extern const BackendFactory linuxBackendFactory;

const QList<BackendFactory> &backendFactories()
{
    static const QList<BackendFactory> factories = {
        fakeBackendFactory,
#ifdef CORVANE_HAVE_LINUX_BACKEND
        linuxBackendFactory,
#endif
    };
    return factories;
}

QList<Ifaces::DeviceManager *> createBackends(const QList<BackendFactory> &factories)
{
    const bool fakeChosen = qEnvironmentVariableIsSet("CORVANE_FAKEHW");
    QList<Ifaces::DeviceManager *> backends;
    for (const BackendFactory &factory : factories) {
        if (factory.platform == fakeChosen || !factory.canRun())
            continue;
        if (Ifaces::DeviceManager *backend = factory.create())
            backends.append(backend);
    }
    return backends;
}

QString machineUdiRoot(bool platform, const QList<BackendFactory> &factories)
{
    for (const BackendFactory &factory : factories) {
        if (factory.platform == platform)
            return QString::fromLatin1(factory.udiRoot);
    }
    return QString();
}

} // namespace Corvane
