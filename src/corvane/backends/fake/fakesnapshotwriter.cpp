// SPDX-License-Identifier: MIT
#include "fakesnapshotwriter.h"

#include "fakedevice.h"
#include "fakemachineformat.h"
#include "fakemanager.h"

#include <utility>

namespace Corvane {
namespace Backends {
namespace Fake {

FakeSnapshotWriter::FakeSnapshotWriter(const FakeManager *machine)
    : m_machine(machine)
    , m_writer(&m_text)
{
    m_writer.setAutoFormatting(true);
}

QString FakeSnapshotWriter::next(qsizetype size)
{
    if (!m_started) {
        m_started = true;
        m_writer.writeStartDocument();
        m_writer.writeStartElement(QStringLiteral("machine"));
    }
    // The udis are asked for a few at a time and not kept between pieces, so that a piece
    // starts from the machine as it is then.
    QStringList batch;
    qsizetype index = 0;
    while (!m_ended && m_text.size() < size) {
        if (index == batch.size()) {
            batch = m_machine ? m_machine->pluggedUdis(64, m_last) : QStringList();
            index = 0;
            if (batch.isEmpty()) {
                m_writer.writeEndDocument();
                m_ended = true;
                break;
            }
        }
        const QString &udi = batch.at(index++);
        m_last = udi;
        const FakeDevice *device = m_machine->lookupDevice(udi);
        if (!device)
            continue;
        m_writer.writeStartElement(QStringLiteral("device"));
        m_writer.writeAttribute(QStringLiteral("udi"), udi);
        // In the forms that give every value back: escaped text, lists of items, raw
        // properties apart from the keys. A key that a read added without a value is none.
        const QMap<QString, QVariant> properties = device->allProperties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            if (it.value().isValid())
                FakeMachineFormat::writeProperty(m_writer, it.key(), it.value(), false);
        }
        const QMap<QString, QVariant> raw = device->rawProperties();
        for (auto it = raw.cbegin(); it != raw.cend(); ++it)
            FakeMachineFormat::writeProperty(m_writer, it.key(), it.value(), true);
        m_writer.writeEndElement();
    }
    return std::exchange(m_text, QString());
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
