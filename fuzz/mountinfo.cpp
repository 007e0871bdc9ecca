// SPDX-License-Identifier: MIT
// Feeds arbitrary text to the Linux backend's mount table reader. Every entry it keeps must
// have the fields a mount needs, and reading the same text twice must give the same entries.
#include "fuzzsupport.h"

#include "backends/linux/mountinfoparser.h"

#include <cstdint>

using namespace Corvane::Backends::Linux;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<MountEntry> entries = parseMountInfo(text);
    FUZZ_CHECK(entries.size() <= text.count('\n') + 1);
    for (const MountEntry &entry : entries) {
        FUZZ_CHECK(!entry.mountPoint.isEmpty());
        FUZZ_CHECK(!entry.fsType.isEmpty());
        FUZZ_CHECK(entry.major >= 0 && entry.major <= 0xfff);
        FUZZ_CHECK(entry.minor >= 0 && entry.minor <= 0xfffff);
        // An unescaped field is never longer than the escaped one.
        FUZZ_CHECK(entry.mountPoint.size() <= text.size());
    }
    FUZZ_CHECK(parseMountInfo(text) == entries);
    return 0;
}
