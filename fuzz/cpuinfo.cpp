// SPDX-License-Identifier: MIT
// Feeds arbitrary text to the Linux backend's /proc/cpuinfo reader. Every processor it keeps
// has a number and a speed in range, and only instruction sets that have a name.
#include "fuzzsupport.h"

#include "backends/linux/cpuinfoparser.h"

#include <cstdint>

using namespace Corvane;
using namespace Corvane::Backends::Linux;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<CpuInfoEntry> entries = parseCpuInfo(text);
    const int named = Processor::IntelMmx | Processor::IntelSse | Processor::IntelSse2
            | Processor::IntelSse3 | Processor::IntelSsse3 | Processor::IntelSse41
            | Processor::IntelSse42 | Processor::Amd3DNow | Processor::AltiVec;
    FUZZ_CHECK(entries.size() <= text.count(':'));
    for (const CpuInfoEntry &entry : entries) {
        FUZZ_CHECK(entry.number >= 0);
        FUZZ_CHECK(entry.mhz >= 0 && entry.mhz < 1000000);
        FUZZ_CHECK((int(entry.instructionSets) & ~named) == 0);
    }
    return 0;
}
