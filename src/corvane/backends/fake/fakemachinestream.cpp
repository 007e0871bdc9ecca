// SPDX-License-Identifier: MIT
#include "fakemachinestream.h"

namespace Corvane {
namespace Backends {
namespace Fake {

// Passes reads through to the source and counts the bytes, cutting off a sequential source that
// runs past the limit. Whether the limit applies is settled once, here, from the source's
// isSequential(). After a cut, atEnd() is true and further reads fail without touching the source.
FakeMachineStream::FakeMachineStream(QIODevice *source, qint64 limit)
    : m_source(source)
    , m_limit(limit)
    , m_bounded(source->isSequential())
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

FakeMachineStream::~FakeMachineStream() = default;

bool FakeMachineStream::atEnd() const
{
    return m_exceeded || m_source->atEnd();
}

QString FakeMachineStream::exceededMessage() const
{
    return QStringLiteral("the machine stream is longer than %1 MiB, the most read from a pipe "
                          "or device; save it to a regular file and read that file")
            .arg(m_limit >> 20);
}

qint64 FakeMachineStream::readData(char *data, qint64 maxSize)
{
    if (m_exceeded)
        return -1;
    if (m_bounded) {
        // One byte past the limit tells a stream of exactly limit bytes from a longer one.
        maxSize = qMin(maxSize, m_limit + 1 - m_consumed);
    }
    const qint64 got = m_source->read(data, maxSize);
    if (got <= 0)
        return got;
    m_consumed += got;
    // The chunk that crosses the limit is dropped whole: with a limit of 10, a first read of 16
    // asks for 11, and if 11 arrive the caller gets -1 and no bytes.
    if (m_bounded && m_consumed > m_limit) {
        m_exceeded = true;
        return -1;
    }
    return got;
}

qint64 FakeMachineStream::writeData(const char *, qint64)
{
    return -1;
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
