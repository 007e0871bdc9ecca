// SPDX-License-Identifier: MIT
#include "localcontrol.h"

#include "backends/fake/fakecontrols.h"

#include <corvane/device.h>
#include <corvane/fakemachine.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaEnum>

using Corvane::Device;
using Corvane::FakeMachine;

// An unplugged device is returned early, with no interfaces listed.
MachineControl::DeviceState LocalControl::describe(const QString &udi)
{
    DeviceState state;
    const Device device(udi);
    state.plugged = device.isValid();
    if (!state.plugged)
        return state;
    // Walks the enum's meta-object, so the names are the enumerators' own spelling and a type
    // added to the enum is tested without a change here.
    const QMetaEnum types = QMetaEnum::fromType<Corvane::DeviceInterface::Type>();
    for (int i = 0; i < types.keyCount(); ++i) {
        if (device.isDeviceInterface(Corvane::DeviceInterface::Type(types.value(i))))
            state.interfaces.append(QString::fromLatin1(types.key(i)));
    }
    return state;
}

QString LocalControl::machineFile()
{
    return FakeMachine::machineFile();
}

// Delivers the pending deleteLater() requests of all this thread's objects at once, without
// running other events.
void LocalControl::settle()
{
    // Devices dropped by an unplug go away on the next return to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QJsonObject LocalControl::call(const QString &name, const QJsonObject &args)
{
    return Corvane::Backends::Fake::FakeControls::call(name, args);
}
