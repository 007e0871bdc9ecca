// SPDX-License-Identifier: MIT
#include "fakemanager.h"

#include <corvane/backendregistry_p.h>

namespace Corvane {

namespace {

QString machineFileFromEnvironment()
{
    return QString::fromLocal8Bit(qgetenv("CORVANE_FAKEHW"));
}

bool fakeCanRun()
{
    return !qEnvironmentVariableIsEmpty("CORVANE_FAKEHW");
}

Ifaces::DeviceManager *createFake()
{
    return new Backends::Fake::FakeManager(nullptr, machineFileFromEnvironment());
}

} // namespace

extern const BackendFactory fakeBackendFactory;
const BackendFactory fakeBackendFactory = {"fake", false, &fakeCanRun, &createFake,
                                           "/org/nembra/corvane/fakehw"};

} // namespace Corvane
