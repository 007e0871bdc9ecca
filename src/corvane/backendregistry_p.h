// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDREGISTRY_P_H
#define CORVANE_BACKENDREGISTRY_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <QtCore/QList>
#include <QtCore/QString>

namespace Corvane {

namespace Ifaces {
class DeviceManager;
}

// How the core builds one backend. Each backend defines its factory in its own folder; the
// registry (backendregistry.cpp) lists them in the order they are built.
struct BackendFactory
{
    // A short name for messages and documentation ("fake", "linux").
    const char *name;
    // True for a backend of the real machine; false for the fake machine, which is chosen by
    // CORVANE_FAKEHW instead of the platform's backends.
    bool platform;
    // Whether the backend can serve devices in this process (its machine file is named, its
    // system service or kernel interface is there).
    bool (*canRun)();
    // A new backend manager without parent, owned by the caller, or null when it cannot start.
    Ifaces::DeviceManager *(*create)();
    // The root that every UDI of the backend starts with: what its manager's udiRoot()
    // answers, known here without starting the backend.
    const char *udiRoot = nullptr;
};

// The factories compiled in, in their fixed order.
const QList<BackendFactory> &backendFactories();

// The backends chosen by the environment from factories, created in the factories' order and
// owned by the caller:
// - CORVANE_FAKEHW naming a file: the fake backend alone, so that tests stay hermetic;
// - CORVANE_FAKEHW set to the empty string: no backend;
// - CORVANE_FAKEHW unset: every platform backend that can run here.
QList<Ifaces::DeviceManager *> createBackends(const QList<BackendFactory> &factories);
inline QList<Ifaces::DeviceManager *> createBackends()
{
    return createBackends(backendFactories());
}

// The UDI root of the machine that backends of one kind serve: the fake machine's (platform
// false) or this computer's (platform true), which is that of the first such factory; empty
// when none is compiled in. A tool that shows a machine lets UDIs leave it out.
QString machineUdiRoot(bool platform, const QList<BackendFactory> &factories);
inline QString machineUdiRoot(bool platform)
{
    return machineUdiRoot(platform, backendFactories());
}

} // namespace Corvane

#endif
