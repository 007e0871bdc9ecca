// SPDX-License-Identifier: MIT
#ifndef CORVANE_TESTS_LATEBACKEND_H
#define CORVANE_TESTS_LATEBACKEND_H

#include <corvane/contracts/devicemanager.h>

// A backend whose first picture comes when the test says, as a system service's answer would:
// it serves no device and is not ready until finish().
class LateBackend : public Corvane::Ifaces::DeviceManager
{
public:
    QString udiRoot() const override { return QStringLiteral("/test/late"); }
    QSet<Corvane::DeviceInterface::Type> interfaceTypes() const override { return {}; }
    QStringList allUdis() override { return {}; }
    QStringList udisOfType(const QString &, Corvane::DeviceInterface::Type) override { return {}; }
    QObject *makeDevice(const QString &) override { return nullptr; }
    bool isReady() const override { return m_ready; }

    // Announces udi (a device the answer brought, unknown to makeDevice()), then readiness.
    void finish(const QString &udi = QString())
    {
        if (!udi.isEmpty())
            Q_EMIT deviceAdded(udi);
        m_ready = true;
        Q_EMIT ready();
    }

private:
    bool m_ready = false;
};

#endif
