// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_MACHINESOURCE_H
#define CORVANE_HW_MACHINESOURCE_H

#include <QtCore/QString>

// The machine the tool works on, read once by the library's own reader.
namespace MachineSource {

// Makes fileName the calling thread's machine and reads it. Returns why it cannot serve
// (it cannot be opened, is not well-formed, or is a stream that is too long), with where
// and what to do, or an empty string.
QString load(const QString &fileName);

// Runs the event loop until the machine's first picture is complete (the system services
// have answered) or milliseconds have passed; whether it is complete.
bool waitUntilReady(int milliseconds);

} // namespace MachineSource

#endif
