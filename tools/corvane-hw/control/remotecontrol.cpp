// SPDX-License-Identifier: MIT
#include "remotecontrol.h"

#include "eventprinter.h"
#include "output.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThread>

namespace {

// How long an application may take to answer a call before the tool gives up.
constexpr int answerTimeout = 10000;

} // namespace

RemoteControl::RemoteControl(EventPrinter &printer, Output &output, QObject *parent)
    : QObject(parent)
    , m_printer(printer)
    , m_out(output)
{
    connect(&m_socket, &QLocalSocket::readyRead, this, &RemoteControl::onReadyRead);
    connect(&m_socket, &QLocalSocket::disconnected, this, &RemoteControl::closed);
}

RemoteControl::~RemoteControl()
{
    // The socket announces its own destruction as a disconnection; nobody is told of that.
    m_socket.disconnect(this);
}

bool RemoteControl::open(const QString &path, QString *error)
{
    m_socket.connectToServer(path);
    if (!m_socket.waitForConnected(answerTimeout)) {
        *error = QStringLiteral("cannot connect to %1: %2. Start the application with "
                                "CORVANE_FAKEHW_CONTROL=%1 and a machine file in CORVANE_FAKEHW")
                         .arg(path, m_socket.errorString());
        return false;
    }
    const QDeadlineTimer deadline(answerTimeout);
    while (!m_greeted && m_socket.state() == QLocalSocket::ConnectedState
           && m_socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    if (!m_greeted) {
        *error = QStringLiteral("%1 does not answer as a Corvane application does; is it the "
                                "socket named by the application's CORVANE_FAKEHW_CONTROL?")
                         .arg(path);
        return false;
    }
    return true;
}

bool RemoteControl::isOpen() const
{
    return m_socket.state() == QLocalSocket::ConnectedState;
}

void RemoteControl::onReadyRead()
{
    m_pending.append(m_socket.readAll());
    processPending();
}

// Prints the events up to the next answer; what follows an answer waits until the caller has
// printed the answer's result, so that the output keeps the application's order.
void RemoteControl::processPending()
{
    qsizetype newline;
    while (m_replies.isEmpty() && (newline = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(newline);
        m_pending.remove(0, newline + 1);
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.contains(QStringLiteral("event")))
            m_printer.print(object);
        else if (object.contains(QStringLiteral("hello")))
            m_greeted = true;
        else if (object.contains(QStringLiteral("id")))
            m_replies.insert(object.value(QStringLiteral("id")).toInt(), object);
    }
}

QJsonObject RemoteControl::call(const QString &name, const QJsonObject &args)
{
    m_failure.clear();
    processPending();
    const int id = m_nextId++;
    const QJsonObject request{{QStringLiteral("id"), id},
                              {QStringLiteral("call"), name},
                              {QStringLiteral("args"), args}};
    m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    m_socket.flush();
    const QDeadlineTimer deadline(answerTimeout);
    processPending();
    while (!m_replies.contains(id)) {
        if (m_socket.state() != QLocalSocket::ConnectedState) {
            m_failure = QStringLiteral("the application closed the connection");
            break;
        }
        if (deadline.hasExpired() || !m_socket.waitForReadyRead(int(deadline.remainingTime()))) {
            if (!m_replies.contains(id) && m_socket.state() == QLocalSocket::ConnectedState)
                m_failure = QStringLiteral("the application did not answer within %1 s")
                                    .arg(answerTimeout / 1000);
            if (!m_replies.contains(id))
                break;
        }
    }
    if (!m_replies.contains(id)) {
        m_replies.clear();
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), m_failure}};
    }
    return m_replies.take(id);
}

bool RemoteControl::watch(const QString &predicate, QString *error)
{
    const QJsonObject reply = call(QStringLiteral("watch"), {{QStringLiteral("query"), predicate}});
    if (reply.value(QStringLiteral("ok")).toBool())
        return true;
    *error = reply.value(QStringLiteral("error")).toString();
    return false;
}

void RemoteControl::drain(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    processPending();
    while (isOpen() && !deadline.hasExpired()
           && m_socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
}

MachineControl::DeviceState RemoteControl::describe(const QString &udi)
{
    const QJsonObject reply = call(QStringLiteral("describe"), {{QStringLiteral("udi"), udi}});
    DeviceState state;
    state.plugged = reply.value(QStringLiteral("plugged")).toBool();
    const QJsonArray interfaces = reply.value(QStringLiteral("interfaces")).toArray();
    for (const QJsonValue &name : interfaces)
        state.interfaces.append(name.toString());
    return state;
}

QString RemoteControl::machineFile()
{
    return call(QStringLiteral("snapshot"), {}).value(QStringLiteral("machineFile")).toString();
}

void RemoteControl::read(const std::function<void()> &command)
{
    const QJsonObject reply = call(QStringLiteral("snapshot"), {});
    QTemporaryFile snapshot;
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        const QString why = m_failure.isEmpty()
                ? reply.value(QStringLiteral("error")).toString()
                : m_failure;
        m_out.error(QStringLiteral("cannot read the application's machine: %1").arg(why));
        return;
    }
    if (!snapshot.open()) {
        m_out.error(QStringLiteral("cannot write a snapshot of the application's machine: %1")
                            .arg(snapshot.errorString()));
        return;
    }
    snapshot.write(reply.value(QStringLiteral("machine")).toString().toUtf8());
    snapshot.flush();
    // A thread reads the machine named by CORVANE_FAKEHW at its first device operation and
    // drops it when it ends: the command sees the snapshot and nothing of it stays.
    const QByteArray previous = qgetenv("CORVANE_FAKEHW");
    qputenv("CORVANE_FAKEHW", QFile::encodeName(snapshot.fileName()));
    QThread *thread = QThread::create(command);
    thread->start();
    thread->wait();
    delete thread;
    qputenv("CORVANE_FAKEHW", previous);
}

void RemoteControl::settle()
{
    drain(0);
}
