// SPDX-License-Identifier: MIT
#include "linuxmanager.h"

#include <corvane/backendregistry_p.h>

namespace Corvane {

namespace {

// Describes the Linux backend as one factory record whose functions check availability and create
// the manager.
bool linuxCanRun()
{
    return Backends::Linux::LinuxManager::isAvailable();
}

Ifaces::DeviceManager *createLinux()
{
    return new Backends::Linux::LinuxManager(nullptr);
}

} // namespace

// A namespace-scope const has internal linkage by default; this extern declaration lets other
// files link to the record.
extern const BackendFactory linuxBackendFactory;
const BackendFactory linuxBackendFactory = {"linux", true, &linuxCanRun, &createLinux,
                                            "/org/nembra/corvane/udev"};

} // namespace Corvane
