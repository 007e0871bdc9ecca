// SPDX-License-Identifier: MIT
// Drives the machine of laptop.xml as hardware would and checks what the indicator shows.
#include "batteryindicator.h"

#include <Corvane/FakeMachine>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Each test builds its own indicator, changes the machine through FakeMachine and reads the text
// right after, with no turn of the event loop between, so the changes have to arrive
// synchronously. The machine's state is shared: the second test sets no charge and expects the
// level the first one ends with, so their order matters.
class tst_BatteryIndicator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTheCharge();
    void followsTheBatteryOutAndIn();
};

static const QString battery = QStringLiteral("/org/nembra/corvane/fakehw/acpi_BAT0");

void tst_BatteryIndicator::showsTheCharge()
{
    BatteryIndicator indicator;
    QCOMPARE(indicator.text(), QStringLiteral("75%"));

    QSignalSpy changed(&indicator, &BatteryIndicator::textChanged);
    QVERIFY(Corvane::FakeMachine::setChargeLevel(battery, 14));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(indicator.text(), QStringLiteral("25%"));
}

void tst_BatteryIndicator::followsTheBatteryOutAndIn()
{
    BatteryIndicator indicator;
    QVERIFY(Corvane::FakeMachine::unplug(battery));
    QCOMPARE(indicator.text(), QStringLiteral("no battery"));
    QVERIFY(Corvane::FakeMachine::plug(battery));
    QCOMPARE(indicator.text(), QStringLiteral("25%"));
}

QTEST_GUILESS_MAIN(tst_BatteryIndicator)
#include "tst_batteryindicator.moc"
