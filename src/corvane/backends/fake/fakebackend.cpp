// SPDX-License-Identifier: MIT
#include "fakefilename.h"
#include "fakemanager.h"

#include <corvane/backendregistry_p.h>

namespace Corvane {

namespace {

// The name keeps the variable's bytes, also those that are not UTF-8, so that the file opens.
QString machineFileFromEnvironment()
{
    return Backends::Fake::FakeFileName::decode(qgetenv("CORVANE_FAKEHW"));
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
