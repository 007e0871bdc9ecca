// SPDX-License-Identifier: MIT
#include "cpuinfoparser.h"

#include <cmath>

namespace Corvane {
namespace Backends {
namespace Linux {

using Set = Corvane::Processor;

// Walks the list word by word and adds up the sets whose names match. Whole words are compared,
// case included, so "sse" is not found inside "ssse3". Unknown words are ignored, repeated ones
// change nothing, and an empty list gives NoExtensions.
Set::InstructionSets instructionSetsFromFlags(const QByteArray &flags)
{
    static const struct {
        QByteArrayView flag;
        Set::InstructionSet set;
    } names[] = {
        {"mmx", Set::IntelMmx},     {"sse", Set::IntelSse},       {"sse2", Set::IntelSse2},
        {"pni", Set::IntelSse3},    {"ssse3", Set::IntelSsse3},   {"sse4_1", Set::IntelSse41},
        {"sse4_2", Set::IntelSse42}, {"3dnow", Set::Amd3DNow},    {"altivec", Set::AltiVec},
    };
    // A flag list holds a hundred words or more on every processor: the words are looked at
    // in place, without copies.
    Set::InstructionSets sets = Set::NoExtensions;
    const QByteArrayView text(flags);
    qsizetype start = 0;
    while (start < text.size()) {
        while (start < text.size() && (text.at(start) == ' ' || text.at(start) == '\t'))
            ++start;
        qsizetype end = start;
        while (end < text.size() && text.at(end) != ' ' && text.at(end) != '\t')
            ++end;
        // After trailing blanks the word is empty. It matches no name, and the outer loop then
        // ends because start has reached the size.
        const QByteArrayView word = text.sliced(start, end - start);
        for (const auto &entry : names) {
            if (word == entry.flag)
                sets |= entry.set;
        }
        start = end;
    }
    return sets;
}

namespace {

void applyField(CpuInfoEntry *entry, const QByteArray &key, const QByteArray &value)
{
    if (key == "processor") {
        bool ok = false;
        const int number = value.toInt(&ok);
        // With -1 the block counts as having no number, and parseCpuInfo() drops it when it
        // closes.
        entry->number = ok && number >= 0 ? number : -1;
    } else if (key == "vendor_id") {
        entry->vendor = QString::fromUtf8(value);
    } else if (key == "model name") {
        entry->model = QString::fromUtf8(value);
    } else if (key == "cpu MHz" || key == "clock") {
        // PowerPC writes "clock : 3000.000000MHz".
        QByteArray number = value;
        if (number.endsWith("MHz"))
            number.chop(3);
        bool ok = false;
        const double mhz = number.toDouble(&ok);
        // The upper bound keeps the rounded value well within an int. "3000.000000MHz" has lost
        // its suffix by now and gives 3000; a rejected value leaves the field as it was.
        if (ok && std::isfinite(mhz) && mhz > 0 && mhz < 1e6)
            entry->mhz = int(std::lround(mhz));
    } else if (key == "flags" || key == "Features") {
        entry->instructionSets |= instructionSetsFromFlags(value);
    } else if (key == "cpu") {
        // PowerPC: "cpu : POWER9 (raw), altivec supported"; the model is the name.
        if (value.contains("altivec"))
            entry->instructionSets |= Set::AltiVec;
        // A model name already read in this block is kept, so "cpu" only fills a gap.
        if (entry->model.isEmpty())
            entry->model = QString::fromUtf8(value);
    }
}

} // namespace

// Collects fields in one current entry and stores it when its block ends: at a blank line, at the
// next "processor" line or at the end of the text. Lines are split at the first colon, so later
// colons stay in the value.
QList<CpuInfoEntry> parseCpuInfo(const QByteArray &text)
{
    QList<CpuInfoEntry> entries;
    CpuInfoEntry current;
    bool open = false;
    // Resets the entry even when it is not stored, so that no field leaks into the next block.
    // Without an open block it appends nothing, which makes repeated blank lines harmless.
    const auto close = [&] {
        if (open && current.number >= 0)
            entries.append(current);
        current = CpuInfoEntry();
        open = false;
    };

    qsizetype start = 0;
    // When the text ends in a newline, start equals the size for one last round, which sees an
    // empty line and closes the block.
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArray line = text.mid(start, end - start);
        start = end + 1;

        const qsizetype colon = line.indexOf(':');
        // A line with text but no colon is skipped without ending the block.
        if (line.trimmed().isEmpty() || colon < 0) {
            if (line.trimmed().isEmpty())
                close();
            continue;
        }
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A new "processor" line also starts a block when the blank line is missing.
        if (key == "processor" && open)
            close();
        open = true;
        applyField(&current, key, value);
    }
    // Text without a final newline leaves its last block open, and this call stores it.
    close();
    return entries;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
