// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_CPUINFOPARSER_H
#define CORVANE_BACKENDS_LINUX_CPUINFOPARSER_H

#include <corvane/interfaces/processor.h>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Corvane {
namespace Backends {
namespace Linux {

// What /proc/cpuinfo says about one processor.
struct CpuInfoEntry
{
    int number = -1;
    QString vendor;
    QString model;
    // "cpu MHz" rounded to whole MHz; 0 when absent or not a number.
    int mhz = 0;
    Corvane::Processor::InstructionSets instructionSets;
};

// One entry per "processor" block, in file order. Blocks are separated by blank lines; a
// block without a valid processor number is skipped.
QList<CpuInfoEntry> parseCpuInfo(const QByteArray &text);

// The instruction sets named by a cpuinfo flag list ("fpu mmx sse sse2 pni ...").
Corvane::Processor::InstructionSets instructionSetsFromFlags(const QByteArray &flags);

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
