// SPDX-License-Identifier: MIT
#ifndef CORVANE_MODELS_DEVICERELAY_P_H
#define CORVANE_MODELS_DEVICERELAY_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace Corvane {

class DeviceInterface;

// Turns any signal of the facades of one device into changed(udi). One relay per device keeps
// the receiver of each connection small: Qt looks a slot's sender up among all the senders
// connected to the receiver.
class DeviceRelay : public QObject
{
    Q_OBJECT
public:
    DeviceRelay(const QString &udi, QObject *parent);
    ~DeviceRelay() override;

    // Connects every signal facade declares (QObject's own left out), once per facade.
    void follow(DeviceInterface *facade);

Q_SIGNALS:
    void changed(const QString &udi);

private Q_SLOTS:
    void onFacadeSignal();

private:
    QString m_udi;
    QList<QPointer<DeviceInterface>> m_followed;
};

} // namespace Corvane

#endif
