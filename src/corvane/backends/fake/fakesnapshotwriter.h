// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKESNAPSHOTWRITER_H
#define CORVANE_BACKENDS_FAKE_FAKESNAPSHOTWRITER_H

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QXmlStreamWriter>

#include <optional>

namespace Corvane {
namespace Backends {
namespace Fake {

class FakeManager;

// The plugged devices of a machine as a machine file, sorted by udi and key, taken in pieces
// so that the text of a large machine is never held whole. Each device is written as it is
// when its turn comes: one plugged or removed between two pieces may or may not be in the
// text, as the place of its udi in the order falls.
class FakeSnapshotWriter
{
public:
    explicit FakeSnapshotWriter(const FakeManager *machine);

    // The next piece: whole devices, size characters or a device more; the document's end
    // comes with the last piece.
    QString next(qsizetype size);
    bool atEnd() const { return m_ended; }

private:
    QPointer<const FakeManager> m_machine;
    QString m_text;
    QXmlStreamWriter m_writer;
    std::optional<QString> m_last;
    bool m_started = false;
    bool m_ended = false;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
