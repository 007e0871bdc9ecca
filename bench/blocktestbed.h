// SPDX-License-Identifier: MIT
#ifndef CORVANE_BENCH_BLOCKTESTBED_H
#define CORVANE_BENCH_BLOCKTESTBED_H

#include <QtCore/QByteArray>

typedef struct _UMockdevTestbed UMockdevTestbed;

// Block devices for an umockdev testbed, as udev describes a SATA disk and its partitions:
// device n is a disk when n is a multiple of three and otherwise one of the two partitions of
// the disk before it, each with 25 to 30 udev properties and the sysfs attributes the Linux
// backend reads.
namespace BlockTestbed {

bool isPartition(int index);
// The device's path below /sys.
QByteArray sysPath(int index);
// The device's record in umockdev's text format.
QByteArray record(int index);

// Adds the devices from up to (not including) to, one record at a time: umockdev parses one
// large text in time that grows with the square of its devices. False when umockdev refuses a
// record.
bool grow(UMockdevTestbed *bed, int from, int to);

} // namespace BlockTestbed

#endif
