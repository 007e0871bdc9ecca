// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_LOCALCONTROL_H
#define CORVANE_HW_LOCALCONTROL_H

#include "machinecontrol.h"

// This process's own fake machine: its controls run here, by the fake backend's table of
// controls that the control socket also serves.
class LocalControl : public MachineControl
{
public:
    DeviceState describe(const QString &udi) override;
    QString machineFile() override;
    void read(const std::function<void()> &command) override { command(); }
    void settle() override;

private:
    QJsonObject call(const QString &name, const QJsonObject &args) override;
};

#endif
