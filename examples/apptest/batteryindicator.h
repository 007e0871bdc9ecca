// SPDX-License-Identifier: MIT
#ifndef BATTERYINDICATOR_H
#define BATTERYINDICATOR_H

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

namespace Corvane {
class Battery;
}

// The application's code under test: shows the charge of the machine's main battery.
class BatteryIndicator : public QObject
{
    Q_OBJECT
public:
    BatteryIndicator();

    QString text() const { return m_text; }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    void attach();
    void update();

    QString m_udi;
    QPointer<Corvane::Battery> m_battery;
    QString m_text;
};

#endif
