// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXSUBSYSTEMREADERS_H
#define CORVANE_BACKENDS_LINUX_LINUXSUBSYSTEMREADERS_H

#include "linuxdevicerecord.h"

#include <QtCore/QList>

struct udev_device;

namespace Corvane {
namespace Backends {
namespace Linux {

class LinuxDeviceReader;

// The reader of one udev subsystem whose devices the backend keeps. It gets the record with
// the common part filled in (UDI, names, udev properties, hotplugging) and adds the device's
// kind, its types, the sysfs attributes its getters answer from and its kind's part. It returns
// false for a device of the subsystem that the backend does not keep: a USB interface, a loop
// device with nothing attached.
struct LinuxSubsystemReader
{
    const char *subsystem;
    bool (*read)(udev_device *device, LinuxDeviceRecord *record, LinuxDeviceReader *reader);
};

// One reader per subsystem: block, power_supply, cpu, video4linux and usb.
const QList<LinuxSubsystemReader> &linuxSubsystemReaders();

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
