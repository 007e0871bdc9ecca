// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_EVENTPRINTER_H
#define CORVANE_HW_EVENTPRINTER_H

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <corvane/predicate/predicate.h>

class Output;

// Prints one notification, given as its JSON object ({"event": NAME, "udi": ..., ...}): the
// object itself in JSON mode, else "[NAME] UDI details". With timestamps, each line starts
// with the local time of its arrival (JSON: a "time" member). With a query, only the events
// of devices matching it are printed; a device removed is judged as it was when last seen.
// It counts the requests ([...Requested]) that have no outcome ([...Done]) yet, so that the
// shell can wait for them.
class EventPrinter : public QObject
{
    Q_OBJECT
public:
    explicit EventPrinter(Output &output, bool timestamps = false);

    void print(const QJsonObject &event);
    int pendingRequests() const { return m_pending; }

    // Checked by the caller: a query that does not parse filters nothing.
    void setQuery(const QString &predicate);

    static QString text(const QJsonObject &event);

Q_SIGNALS:
    // The last pending request has its outcome.
    void settled();

private:
    bool passes(const QJsonObject &event);
    void write(const QJsonObject &event);

    Output &m_out;
    bool m_timestamps;
    bool m_filtered = false;
    Corvane::Predicate m_query;
    QSet<QString> m_matching;
    int m_pending = 0;
};

#endif
