// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEMACHINESTREAM_H
#define CORVANE_BACKENDS_FAKE_FAKEMACHINESTREAM_H

#include <QtCore/QIODevice>

namespace Corvane {
namespace Backends {
namespace Fake {

// The bytes of a machine file as its readers take them, each byte read once. A regular file
// passes whole: its size bounds what reading it can cost. A stream (a pipe, a FIFO, a character
// device) has no such bound, so it ends after limit bytes and exceeded() tells that it was cut.
class FakeMachineStream : public QIODevice
{
    Q_OBJECT
public:
    // 64 MiB: far more than any machine file describes, little enough to hold in memory.
    static constexpr qint64 defaultLimit = qint64(64) << 20;

    // source must be open for reading and outlive the stream.
    explicit FakeMachineStream(QIODevice *source, qint64 limit = defaultLimit);
    ~FakeMachineStream() override;

    bool isSequential() const override { return true; }
    bool atEnd() const override;

    // True when the source is a stream that had more than limit bytes.
    bool exceeded() const { return m_exceeded; }
    qint64 limit() const { return m_limit; }
    // The message for a stream that was cut, with what to do instead.
    QString exceededMessage() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QIODevice *m_source;
    qint64 m_limit;
    qint64 m_consumed = 0;
    bool m_bounded;
    bool m_exceeded = false;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
