// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECONTROLS_H
#define CORVANE_BACKENDS_FAKE_FAKECONTROLS_H

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

namespace Corvane {
namespace Backends {
namespace Fake {

// The controls of the fake machine by name, each one call of Corvane::FakeMachine or of a
// device's facade with its arguments in a JSON object ({"udi": ..., "key": ..., ...}). The
// control socket serves them to other processes and corvane-hw runs them on its own machine,
// so that both take the same names and arguments and give the same answers.
class FakeControls
{
public:
    // {"ok": bool}, with "udis" for the additions and "error" when a control is refused for a
    // reason worth telling; an empty object when name is no control.
    static QJsonObject call(const QString &name, const QJsonObject &args);

    // The names the "setBatteryValue" control takes.
    static QStringList batteryValueNames();
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
