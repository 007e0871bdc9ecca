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

#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long an application may take to answer a call, or to send the next part of a long
// answer, before the tool gives up.
constexpr int answerTimeout = 10000;

// The user id of the process that serves a connected local socket; -1 when unknown.
qint64 serverUid(const QLocalSocket &socket)
{
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &size) != 0)
        return -1;
    return credentials.uid;
}

} // namespace

RemoteControl::RemoteControl(EventPrinter &printer, Output &output, QObject *parent)
    : QObject(parent)
    , m_printer(printer)
    , m_out(output)
{
    // Qt reads no more than this ahead of the lines taken from it.
    m_socket.setReadBufferSize(1024 * 1024);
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
    // This process is a client of the socket: it must not serve one of its own there when its
    // own machine is made.
    qunsetenv("CORVANE_FAKEHW_CONTROL");
    m_socket.connectToServer(path);
    if (!m_socket.waitForConnected(answerTimeout)) {
        *error = QStringLiteral("cannot connect to %1: %2. Start the application with "
                                "CORVANE_FAKEHW_CONTROL=%1 and a machine file in CORVANE_FAKEHW")
                         .arg(path, m_socket.errorString());
        return false;
    }
    // Nothing is sent, and nothing taken, from a process of another user.
    const qint64 uid = serverUid(m_socket);
    if (uid != qint64(geteuid())) {
        m_socket.abort();
        *error = QStringLiteral("%1 is served by a process of another user (%2), not by an "
                                "application of yours; nothing was sent to it. Name the socket "
                                "of your application's CORVANE_FAKEHW_CONTROL")
                         .arg(path, uid < 0 ? QStringLiteral("unknown")
                                            : QStringLiteral("uid %1").arg(uid));
        return false;
    }
    m_opening = true;
    const QDeadlineTimer deadline(answerTimeout);
    while (!m_greeted && m_socket.state() == QLocalSocket::ConnectedState
           && m_socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    m_opening = false;
    if (m_greeted)
        return true;
    if (!m_ownReason.isEmpty())
        *error = QStringLiteral("cannot attach to %1: %2").arg(path, m_ownReason);
    else if (!m_endReason.isEmpty())
        *error = QStringLiteral("the application at %1 refused the connection: %2")
                         .arg(path, m_endReason);
    else
        *error = QStringLiteral("%1 does not answer as a Corvane application does; is it the "
                                "socket named by the application's CORVANE_FAKEHW_CONTROL?")
                         .arg(path);
    m_socket.abort();
    return false;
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

void RemoteControl::end(const QString &reason)
{
    m_ownReason = reason;
    m_socket.abort();
}

QString RemoteControl::lostConnection() const
{
    if (!m_ownReason.isEmpty())
        return QStringLiteral("the tool closed the connection: %1").arg(m_ownReason);
    if (!m_endReason.isEmpty())
        return QStringLiteral("the application closed the connection: %1").arg(m_endReason);
    return QStringLiteral("the application quit: its connection closed before it answered");
}

// Prints the events up to the answer of the call under way; what follows the answer waits
// until the caller has printed its result, so that the output keeps the application's order.
void RemoteControl::processPending()
{
    qsizetype start = 0;
    qsizetype newline;
    while (!m_reply && (newline = m_pending.indexOf('\n', start)) >= 0) {
        const QByteArray line = m_pending.mid(start, newline - start);
        start = newline + 1;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.contains(QStringLiteral("event"))) {
            m_printer.print(object);
        } else if (object.contains(QStringLiteral("hello"))) {
            m_greeted = true;
            m_version = object.value(QStringLiteral("version")).toInt(1);
        } else if (object.contains(QStringLiteral("id"))) {
            // Only the call under way is answered; anything else is no answer of ours.
            if (m_awaited == 0 || object.value(QStringLiteral("id")).toInt() != m_awaited)
                continue;
            if (object.contains(QStringLiteral("part"))) {
                if (m_parts)
                    m_parts->write(object.value(QStringLiteral("part")).toString().toUtf8());
                m_progress = true;
            } else {
                m_reply = object;
            }
        } else if (object.contains(QStringLiteral("error"))
                   && !object.contains(QStringLiteral("ok"))) {
            // The application tells why it closes the connection.
            m_endReason = object.value(QStringLiteral("error")).toString();
            if (!m_opening)
                m_out.warning(QStringLiteral("the application closes the connection: %1")
                                      .arg(m_endReason));
        }
    }
    m_pending.remove(0, start);
    if (m_pending.size() - (m_pending.lastIndexOf('\n') + 1) > maxLineLength)
        end(QStringLiteral("the other end sent a line longer than %1 MiB, more than any "
                           "answer of a Corvane application; is the socket served by one?")
                    .arg(maxLineLength / (1024 * 1024)));
}

QJsonObject RemoteControl::call(const QString &name, const QJsonObject &args)
{
    return call(name, args, nullptr);
}

QJsonObject RemoteControl::call(const QString &name, const QJsonObject &args, QIODevice *parts)
{
    m_failure.clear();
    processPending();
    const int id = m_nextId++;
    m_awaited = id;
    m_reply.reset();
    m_parts = parts;
    const QJsonObject request{{QStringLiteral("id"), id},
                              {QStringLiteral("call"), name},
                              {QStringLiteral("args"), args}};
    if (isOpen()) {
        m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        m_socket.flush();
    }
    QDeadlineTimer deadline(answerTimeout);
    processPending();
    while (!m_reply && isOpen()) {
        if (!m_socket.waitForReadyRead(int(deadline.remainingTime())) && isOpen()
            && deadline.hasExpired()) {
            m_failure = QStringLiteral("the application did not answer within %1 s")
                                .arg(answerTimeout / 1000);
            break;
        }
        // A long answer is alive while its parts come.
        if (std::exchange(m_progress, false))
            deadline.setRemainingTime(answerTimeout);
    }
    m_awaited = 0;
    m_parts = nullptr;
    if (!m_reply) {
        if (m_failure.isEmpty())
            m_failure = lostConnection();
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), m_failure}};
    }
    return *std::exchange(m_reply, std::nullopt);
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
    // An application of the first protocol tells the name only with a snapshot.
    const QString call = m_version >= 2 ? QStringLiteral("machineFile")
                                        : QStringLiteral("snapshot");
    return RemoteControl::call(call, {}).value(QStringLiteral("machineFile")).toString();
}

void RemoteControl::read(const std::function<void()> &command)
{
    QTemporaryFile snapshot;
    if (!snapshot.open()) {
        m_out.error(QStringLiteral("cannot write a snapshot of the application's machine: %1")
                            .arg(snapshot.errorString()));
        return;
    }
    // The machine comes in parts written to the file as they arrive; an application of the
    // first protocol sends it as one line.
    const QJsonObject reply = m_version >= 2
            ? call(QStringLiteral("snapshot"), {{QStringLiteral("inParts"), true}}, &snapshot)
            : call(QStringLiteral("snapshot"), {});
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        const QString why = m_failure.isEmpty()
                ? reply.value(QStringLiteral("error")).toString()
                : m_failure;
        m_out.error(QStringLiteral("cannot read the application's machine: %1").arg(why));
        return;
    }
    if (m_version < 2)
        snapshot.write(reply.value(QStringLiteral("machine")).toString().toUtf8());
    if (!snapshot.flush() || snapshot.error() != QFileDevice::NoError) {
        m_out.error(QStringLiteral("cannot write a snapshot of the application's machine: %1")
                            .arg(snapshot.errorString()));
        return;
    }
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
