// SPDX-License-Identifier: MIT
#include "eventprinter.h"

#include "output.h"

#include <corvane/device.h>
#include <corvane/predicate/predicate.h>

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>

EventPrinter::EventPrinter(Output &output, bool timestamps)
    : m_out(output)
    , m_timestamps(timestamps)
{
}

// Can be called again: the remembered UDIs are dropped and filled anew from the devices present
// now. Without this filling, the removal of a device that had no earlier event would not be
// printed.
void EventPrinter::setQuery(const QString &predicate)
{
    m_query = Corvane::Predicate::fromString(predicate);
    m_filtered = m_query.isValid();
    m_matching.clear();
    const QList<Corvane::Device> devices = Corvane::Device::listFromQuery(m_query);
    for (const Corvane::Device &device : devices)
        m_matching.insert(device.udi());
}

bool EventPrinter::passes(const QJsonObject &event)
{
    if (!m_filtered)
        return true;
    const QString udi = event.value(QStringLiteral("udi")).toString();
    // A removed device can no longer be asked for its properties, so the remembered UDIs decide.
    // remove() returns whether the UDI was among them and forgets it in the same step.
    if (event.value(QStringLiteral("event")).toString() == QLatin1String("deviceRemoved"))
        return m_matching.remove(udi);
    const bool matches = m_query.matches(Corvane::Device(udi));
    // Remembers devices that came to match after setQuery(), so that their removal passes too.
    if (matches)
        m_matching.insert(udi);
    return matches;
}

QString EventPrinter::text(const QJsonObject &event)
{
    const QString name = event.value(QStringLiteral("event")).toString();
    const QString udi = event.value(QStringLiteral("udi")).toString();
    QString details;
    // The events with a layout of their own come first; the rest are told apart by the members
    // they carry, and "error" wins over "value" when both are there.
    if (name == QLatin1String("propertyChanged")) {
        QStringList texts;
        const QJsonObject changes = event.value(QStringLiteral("changes")).toObject();
        // QJsonObject keeps its keys sorted, so the changes b=2 and a=1 are printed as "a=1 b=2"
        // whatever order they were inserted in.
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            texts.append(QStringLiteral("%1=%2").arg(it.key(), it.value().toString()));
        details = texts.join(QLatin1Char(' '));
    } else if (name == QLatin1String("conditionRaised")) {
        details = QStringLiteral("%1 \"%2\"").arg(
                event.value(QStringLiteral("condition")).toString(),
                event.value(QStringLiteral("reason")).toString());
    } else if (name == QLatin1String("accessibilityChanged")) {
        details = event.value(QStringLiteral("accessible")).toBool()
                ? QStringLiteral("accessible")
                : QStringLiteral("not accessible");
    } else if (name == QLatin1String("chargePercentChanged")) {
        details = QStringLiteral("%1%").arg(event.value(QStringLiteral("chargePercent")).toInt());
    } else if (name == QLatin1String("chargeStateChanged")) {
        details = event.value(QStringLiteral("chargeState")).toString();
    } else if (event.contains(QStringLiteral("error"))) {
        details = event.value(QStringLiteral("error")).toString();
        // Goes through QVariant because QJsonValue::toString() gives an empty string for numbers
        // and booleans.
        const QString data = event.value(QStringLiteral("errorData")).toVariant().toString();
        if (!data.isEmpty())
            details += QStringLiteral(" \"%1\"").arg(data);
    } else if (event.contains(QStringLiteral("value"))) {
        details = event.value(QStringLiteral("value")).toVariant().toString();
    }
    QString line = QStringLiteral("[%1] %2").arg(name, udi);
    if (!details.isEmpty())
        line += QLatin1Char(' ') + details;
    return line;
}

// Counts before filtering, so a request for a device outside the query is still waited for. With
// two requests open, the first outcome lowers the count to 1 and stays silent; the second reaches
// 0 and emits settled().
void EventPrinter::print(const QJsonObject &event)
{
    const QString name = event.value(QStringLiteral("event")).toString();
    const bool outcome = name.endsWith(QLatin1String("Done"));
    if (name.endsWith(QLatin1String("Requested")))
        ++m_pending;
    else if (outcome && m_pending > 0)
        --m_pending;
    if (passes(event))
        write(event);
    // Emitted after the event is written, so a waiting listener continues only once the outcome
    // has been printed.
    if (outcome && m_pending == 0)
        Q_EMIT settled();
}

void EventPrinter::write(const QJsonObject &event)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (m_out.isJson()) {
        // The caller's event is const; the time goes into a copy.
        QJsonObject object = event;
        if (m_timestamps)
            object.insert(QStringLiteral("time"), now.toString(Qt::ISODateWithMs));
        m_out.object(object);
    } else if (m_timestamps) {
        m_out.line(now.toString(Qt::ISODateWithMs) + QLatin1Char(' ') + text(event));
    } else {
        m_out.line(text(event));
    }
}
