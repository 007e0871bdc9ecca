// SPDX-License-Identifier: MIT
// Runs the QML tests of the module Corvane (tst_*.qml beside this file) on the machine named by
// CORVANE_FAKEHW, with the control API reachable from QML as "machine".
#include <Corvane/FakeMachine>

#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuickTest/quicktest.h>

namespace {

// The control API for the tests' QML, with UDIs given by their last part.
class MachineControl : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE QString udi(const QString &name) const
    {
        return QStringLiteral("/org/nembra/corvane/fakehw/") + name;
    }
    Q_INVOKABLE bool plug(const QString &name) { return Corvane::FakeMachine::plug(udi(name)); }
    Q_INVOKABLE bool unplug(const QString &name)
    {
        return Corvane::FakeMachine::unplug(udi(name));
    }
    Q_INVOKABLE bool setProperty(const QString &name, const QString &key, const QVariant &value)
    {
        return Corvane::FakeMachine::setProperty(udi(name), key, value);
    }
    Q_INVOKABLE bool setChargeLevel(const QString &name, int level)
    {
        return Corvane::FakeMachine::setChargeLevel(udi(name), level);
    }
};

} // namespace

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("machine"),
                                                  new MachineControl(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(qml, Setup)

#include "tst_qml.moc"
