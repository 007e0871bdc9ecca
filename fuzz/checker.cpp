// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to corvane-hw's machine-file checker and to the library's reader. The
// problems come with real places and in the order of the file, and the checker calls a file
// malformed exactly when the library refuses it.
#include "fuzzsupport.h"

#include "backends/fake/fakemanager.h"
#include "machinechecker.h"

#include <QtCore/QBuffer>

#include <cstdint>

using Corvane::Backends::Fake::FakeManager;

// The same bytes go first through the checker, whose callback tests each problem as it is
// reported, and then through a FakeManager reading from a buffer. The counts gathered on the way
// are compared at the end, so neither reader serves as the sole reference.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Wraps the fuzzer's memory without copying it, so nothing made from these bytes may outlive
    // this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     qsizetype(size));

    qint64 lastLine = 0;
    qint64 lastColumn = 0;
    int malformed = 0;
    int listed = 0;
    std::size_t sink = 0;
    MachineChecker checker([&](const MachineChecker::Problem &problem) {
        FUZZ_CHECK(problem.line >= 1 && problem.column >= 1);
        // Equal places are allowed: after 3:5, another 3:5 or a 4:1 passes, while 3:4 aborts.
        FUZZ_CHECK(problem.line > lastLine
                   || (problem.line == lastLine && problem.column >= lastColumn));
        FUZZ_CHECK(!problem.message.isEmpty());
        lastLine = problem.line;
        lastColumn = problem.column;
        // Recognised by its wording, so a change to that message in the checker has to be repeated
        // here.
        if (problem.message.startsWith(QLatin1String("the file is not well-formed XML")))
            ++malformed;
        sink += std::size_t(problem.message.size());
        ++listed;
    });
    {
        QBuffer buffer;
        buffer.setData(bytes);
        FUZZ_CHECK(buffer.open(QIODevice::ReadOnly));
        checker.check(&buffer);
    }
    FUZZ_CHECK(checker.problemCount() >= malformed);
    FUZZ_CHECK(listed == checker.listedCount() && listed <= checker.problemCount()
               && listed <= MachineChecker::maxListed + 1);

    // The counter is global and would otherwise carry over from the previous input.
    FuzzSupport::readerWarnings = 0;
    QBuffer buffer;
    buffer.setData(bytes);
    FUZZ_CHECK(buffer.open(QIODevice::ReadOnly));
    const FakeManager manager(nullptr, &buffer, QStringLiteral("fuzz"));
    const bool refused = manager.readError().reason != FakeManager::ReadError::None;
    FUZZ_CHECK(refused == (FuzzSupport::readerWarnings == 1));
    // Also rules out a second malformed report for one file.
    FUZZ_CHECK(malformed == (refused ? 1 : 0));
    return sink == std::size_t(-1) ? 1 : 0;
}
