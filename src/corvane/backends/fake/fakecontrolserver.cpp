// SPDX-License-Identifier: MIT
#include "fakecontrolserver.h"

#include "fakecontrols.h"
#include "fakedevice.h"
#include "fakemanager.h"
#include "fakesnapshotwriter.h"

#include <corvane/device.h>
#include <corvane/devicenotifier.h>
#include <corvane/genericinterface.h>
#include <corvane/interfaces/battery.h>
#include <corvane/interfaces/battery_p.h>
#include <corvane/interfaces/opticaldrive.h>
#include <corvane/interfaces/storageaccess.h>
#include <corvane/logging_p.h>
#include <corvane/predicate/predicate.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLibrary>
#include <QtCore/QMetaEnum>
#include <QtCore/QThread>

#include <climits>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

// Serves the fake machine to other processes of the same user over a local socket, as lines of
// JSON. serveIfAsked checks the path and makes the server, whose constructor loads the transport
// module and listens. Input goes from processInput, which cuts it into lines, through handleLine
// to call, or to a long reply written in slices by a timer. Device signals go the other way,
// through broadcast and sendLine. Both directions share m_clients, and a write may drop a client
// from it, so a Client pointer must be looked up again with find after anything that sends.
const char controlVariable[] = "CORVANE_FAKEHW_CONTROL";

// A long reply is continued while less than this waits in its client's queue, a piece at a
// time, for at most sliceTime at one turn of the event loop.
constexpr qint64 longReplyLowWater = 256 * 1024;
constexpr qsizetype longReplyPiece = 16 * 1024;
// That is 2 ms. The timer is checked between pieces, so a slice can run over by the time one piece
// takes.
constexpr qint64 sliceTime = 2 * 1000 * 1000; // nanoseconds
// How long a closed client's last line is given to leave.
constexpr int goodbyeTime = 1000;

QString errorText(ErrorType error)
{
    return FakeDevice::errorName(error);
}

// Compact JSON has no line breaks of its own, and one inside a string is written as an escape, so
// the newline added here is the only one and marks the end of the message.
QByteArray jsonLine(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// text as the inside of a JSON string, without its quotes.
QByteArray jsonStringContent(const QString &text)
{
    // QJsonDocument holds only an object or an array, so the text is wrapped in an array to have
    // it escaped. For ab the result is ["ab"], six bytes; dropping two at each end leaves ab.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(2, array.size() - 4); // ["..."]
}

// A symbolic link on the way to path that neither the user nor root owns: its owner could
// point it elsewhere once the socket is made. Every link is followed as the kernel follows
// it, its target's links too. Empty when there is none; a part that does not exist ends the
// walk, as the directory's own check tells of it.
QString foreignLinkOnTheWay(const QString &path)
{
    // The parts still to walk, used as a queue: a link's target is put in front of what remains.
    // Empty parts are skipped, so doubled slashes do not matter.
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString reached; // absolute, without links; empty for the root
    int links = 0;
    while (!parts.isEmpty()) {
        const QString part = parts.takeFirst();
        if (part == QLatin1String("."))
            continue;
        // Cutting the text is right here because reached has its links already resolved. From /a/b
        // it leaves /a, from /a the empty root, and at the root, where lastIndexOf gives -1, qMax
        // keeps it at 0.
        if (part == QLatin1String("..")) {
            reached.truncate(qMax<qsizetype>(0, reached.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString next = reached + QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(next);
        struct stat status {};
        // lstat looks at the link itself; stat would follow it and tell of the target's owner
        // instead.
        if (lstat(name.constData(), &status) != 0)
            return QString();
        if (!S_ISLNK(status.st_mode)) {
            reached = next;
            continue;
        }
        if (status.st_uid != geteuid() && status.st_uid != 0)
            return QStringLiteral("the path goes through the symbolic link %1, which belongs "
                                  "to another user; name a directory of your own without it")
                    .arg(next);
        // Links that lead to each other would refill parts without end. Forty are followed and the
        // next one is refused, the same bound as the Linux kernel's.
        if (++links > 40)
            return QStringLiteral("the path goes through more than 40 symbolic links");
        std::vector<char> target(PATH_MAX);
        // readlink does not end the text with a null byte, so its length is what bounds the string
        // made from it below.
        const ssize_t length = readlink(name.constData(), target.data(), target.size());
        if (length <= 0)
            return QString();
        const QString text = QFile::decodeName(QByteArray(target.data(), qsizetype(length)));
        // An absolute target starts again at the root. A relative one goes on from the link's own
        // directory, which is what reached still holds, as the link was not added to it.
        if (text.startsWith(QLatin1Char('/')))
            reached.clear();
        // With /a/l/x and l pointing to b/c, reached is /a and the parts become b, c, x, so the
        // target's own links are checked before the rest.
        parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts) + parts;
    }
    return QString();
}

QJsonObject notice(const char *name, const QString &udi)
{
    // broadcast reads both members back, the event's name and its udi, to filter by device, so
    // every event has to start from this object.
    return {{QStringLiteral("event"), QLatin1String(name)}, {QStringLiteral("udi"), udi}};
}

QJsonObject outcome(const char *name, const QString &udi, ErrorType error,
                    const QVariant &errorData)
{
    QJsonObject object = notice(name, udi);
    object.insert(QStringLiteral("error"), errorText(error));
    // As the tool prints outcomes: the data as text, left out when there is none.
    const QString data = errorData.toString();
    // Data that QVariant cannot turn into text gives an empty string and is left out as well.
    if (!data.isEmpty())
        object.insert(QStringLiteral("errorData"), data);
    return object;
}

template<typename Value>
QJsonObject valueEvent(const char *name, const QString &udi, Value value)
{
    QJsonObject object = notice(name, udi);
    object.insert(QStringLiteral("value"), value);
    return object;
}

} // namespace

// An application serves its machine from its start, before and without a device call of its
// own. The machine is made once the event loop first runs, so that a program may still name
// its machine file, or leave the socket to another, until then.
static void serveTheMachineFromTheStart()
{
    // Both variables must be set. The test is made twice, now and when the queued call runs,
    // because the program may change its environment in between.
    const auto asked = [] {
        return !qEnvironmentVariableIsEmpty(controlVariable)
                && !qEnvironmentVariableIsEmpty("CORVANE_FAKEHW");
    };
    if (!asked())
        return;
    // A queued call waits for the event loop even though it is posted from the same thread; a
    // direct one would run during the application's construction.
    QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [asked] {
                if (asked())
                    DeviceNotifier::instance();
            },
            Qt::QueuedConnection);
}
// Qt runs the function when the QCoreApplication is constructed, so instance() above is not null.
Q_COREAPP_STARTUP_FUNCTION(serveTheMachineFromTheStart)

// A client of the socket.
struct FakeControlServer::Client
{
    QByteArray pending; // what was read and not yet taken as lines
    QByteArray held; // output that waits for the long reply under way to end
    std::unique_ptr<LongReply> reply;
    QElapsedTimer active; // since it connected, sent a line or read some of a long reply
    QElapsedTimer grown; // since its unfinished line last grew
    // The client's watch. Unfiltered, it gets every event and the two members below are not
    // consulted; filtered, it gets those of devices that match query. matching remembers the udis
    // that did, for the time when the device is gone and can no longer be asked.
    bool filtered = false;
    Corvane::Predicate query;
    QSet<QString> matching;
};

// The machine as a machine file, written while the client reads: either as the "machine"
// member of one reply line, or (asked with "inParts") as {"id", "part"} lines followed by
// the reply.
struct FakeControlServer::LongReply
{
    LongReply(const FakeManager *machine, const QJsonValue &id, bool inParts)
        : writer(machine)
        , id(id)
        , inParts(inParts)
    {
    }
    FakeSnapshotWriter writer;
    QJsonValue id;
    bool inParts;
    // Set once writing has started. Until then nothing of the reply is in the socket, and close
    // has no cut line to end.
    bool begun = false;
};

QStringList FakeControlServer::modulePaths()
{
    const QString name = QLatin1String(CORVANE_FAKECONTROL_MODULE);
    QStringList paths;
    QString holder;
    Dl_info info;
    // dladdr finds the file that holds this very function: the shared library, or the program
    // itself when the code is linked into it. The file name checked below tells the two apart.
    if (dladdr(reinterpret_cast<const void *>(&FakeControlServer::modulePaths), &info) != 0
        && info.dli_fname)
        holder = QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
    // The folder of the path the library was loaded by, as for its data folder: versioned
    // names are links within one folder.
    if (QFileInfo(holder).fileName().startsWith(QLatin1String(CORVANE_LIBRARY_FILE_NAME))) {
        paths.append(QDir::cleanPath(QFileInfo(holder).absolutePath() + QLatin1Char('/')
                                     + QLatin1String(CORVANE_FAKECONTROL_FROM_LIBDIR)
                                     + QLatin1Char('/') + name));
    } else {
        // For a program, the name dladdr gives may be just what it was started as, so the
        // executable is asked of /proc instead.
        holder = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
        if (!holder.isEmpty())
            paths.append(QDir::cleanPath(QFileInfo(holder).absolutePath() + QLatin1Char('/')
                                         + QLatin1String(CORVANE_FAKECONTROL_FROM_BINDIR)
                                         + QLatin1Char('/') + name));
    }
    // The slash at the end keeps a neighbour out: with a build directory /src/build, a library
    // under /src/build2 does not match. The build tree's module is thus tried only by code that
    // itself runs from there, after the installed place.
    const QString buildDir = QLatin1String(CORVANE_BUILD_DIR) + QLatin1Char('/');
    if (holder.startsWith(buildDir))
        paths.append(QLatin1String(CORVANE_FAKECONTROL_BUILD_PATH));
    paths.removeDuplicates();
    return paths;
}

namespace {

// The module's factory, loaded once per process and never unloaded: the sockets' code lives
// there. Null when no module of this version is found; *tried then says where it was looked
// for.
FakeControlTransportFactory transportFactory(QString *tried)
{
    // The static makes the search run once, even when threads meet here. A failure is kept too: a
    // module installed later is not noticed until the process starts again.
    static const std::pair<FakeControlTransportFactory, QString> found = [] {
        QStringList reasons;
        const QStringList paths = FakeControlServer::modulePaths();
        for (const QString &path : paths) {
            if (!QFileInfo::exists(path)) {
                reasons.append(QStringLiteral("no %1").arg(path));
                continue;
            }
            // The QLibrary object ends with each turn of the loop, but its destructor does not
            // unload the module, so the factory's address stays good.
            QLibrary module(path);
            if (!module.load()) {
                reasons.append(module.errorString());
                continue;
            }
            // The version is part of the symbol's name, so a module built for another version of
            // the transport class simply has no such symbol. Its virtual functions are never
            // called through a class that does not fit.
            if (auto factory = reinterpret_cast<FakeControlTransportFactory>(
                        module.resolve(fakeControlTransportFactoryName)))
                return std::make_pair(factory, QString());
            reasons.append(QStringLiteral("%1 is of another version").arg(path));
        }
        return std::make_pair(FakeControlTransportFactory(nullptr),
                              reasons.join(QStringLiteral("; ")));
    }();
    *tried = found.second;
    return found.first;
}

} // namespace

void FakeControlServer::serveIfAsked(FakeManager *machine)
{
    const QString path = qEnvironmentVariable(controlVariable);
    if (path.isEmpty())
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    // The server's timers and its connections belong to the thread that makes them and need its
    // event loop, so a machine made in any other thread is not served.
    if (!app || QThread::currentThread() != app->thread())
        return;
    // Checked before the server exists, as listening replaces a stale socket at the path: a file
    // that is no socket must be found out first.
    const QString problem = pathProblem(path);
    if (!problem.isEmpty()) {
        qCWarning(lcFake).noquote() << QStringLiteral("Corvane: not serving the fake machine on %1 "
                                               "(named by %2): %3")
                                        .arg(path, QLatin1String(controlVariable), problem);
        return;
    }
    // The machine is the server's parent and deletes it in the end. When listening did not
    // succeed, the constructor has already logged why, and the object is of no further use.
    auto *server = new FakeControlServer(machine, path);
    if (!server->isListening())
        delete server;
}

// Gives the first problem found, ready to print, or an empty string when the path can be served
// on. The order matters: the links on the way are judged before stat follows them to the
// directory.
QString FakeControlServer::pathProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isAbsolute())
        return QStringLiteral("the path is not absolute; name a socket in a directory of yours, "
                              "such as $XDG_RUNTIME_DIR/corvane-control");
    if (const QString link = foreignLinkOnTheWay(info.absolutePath()); !link.isEmpty())
        return link;
    const QByteArray directory = QFile::encodeName(info.absolutePath());
    struct stat status {};
    if (stat(directory.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return QStringLiteral("the directory %1 does not exist; create it with mode 0700")
                .arg(info.absolutePath());
    // From here on it is the directory that counts, for its owner may remove or replace the
    // entries in it, the socket included.
    if (status.st_uid != geteuid())
        return QStringLiteral("the directory %1 belongs to another user; use a directory of "
                              "your own, such as $XDG_RUNTIME_DIR")
                .arg(info.absolutePath());
    // A write bit for the group or for others is enough to refuse: 0700 and 0755 pass, 0775 and
    // 0777 do not.
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("others may write to the directory %1; use a directory only you "
                              "can write to (chmod 0700)")
                .arg(info.absolutePath());
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    // lstat again, so that a symbolic link in the socket's place counts as something that is not a
    // socket, wherever it points. A path where nothing exists is fine.
    if (lstat(file.constData(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode))
            return QStringLiteral("%1 exists and is not a socket; it is left alone. Name a path "
                                  "that does not exist")
                    .arg(path);
        if (status.st_uid != geteuid())
            return QStringLiteral("the socket %1 belongs to another user").arg(path);
    }
    return QString();
}

FakeControlServer::FakeControlServer(FakeManager *machine, const QString &path)
    : FakeControlServer(machine, path, Limits())
{
}

// Listens before it returns, but cannot return a failure: it logs the reason and leaves an object
// whose isListening() is false, which the caller has to check.
FakeControlServer::FakeControlServer(FakeManager *machine, const QString &path,
                                     const Limits &limits)
    : QObject(machine)
    , m_machine(machine)
    , m_limits(limits)
    , m_budget(limits.stored)
{
    // A single shot of 0 ms runs once at the next turn of the event loop, so that input, signals
    // and other clients get their turn between two slices.
    m_longReplyTimer.setSingleShot(true);
    m_longReplyTimer.setInterval(0);
    connect(&m_longReplyTimer, &QTimer::timeout, this, &FakeControlServer::continueLongReplies);
    // Looks four times within the limit, but no more often than every 10 ms and at least once a
    // second: a limit of 2000 ms gives 500, one of 20 gives 10, one of 30000 gives 1000. A line
    // may outlast its limit by about one such interval.
    m_unfinishedLineTimer.setInterval(qBound(10, m_limits.unfinishedLineTime / 4, 1000));
    connect(&m_unfinishedLineTimer, &QTimer::timeout, this,
            &FakeControlServer::closeUnfinishedLines);

    QString tried;
    const FakeControlTransportFactory factory = transportFactory(&tried);
    if (!factory) {
        qCWarning(lcFake).noquote() << QStringLiteral("Corvane: not serving the fake machine on %1: "
                                               "cannot load the control socket's module %2 "
                                               "(%3); install it with the library, or build "
                                               "the target corvane_fakecontrol")
                                        .arg(path, QLatin1String(CORVANE_FAKECONTROL_MODULE),
                                             tried);
        return;
    }
    m_transport.reset(factory());
    QString reason;
    // The number of connections allowed to wait is the same as the number of clients served. A
    // path that is taken or fails leaves the transport in place, not listening.
    switch (m_transport->listen(path, m_limits.clients, this,
                                [this] { onNewConnection(); }, &reason)) {
    case FakeControlTransport::Listening::Yes:
        break;
    case FakeControlTransport::Listening::Taken:
        qCWarning(lcFake).noquote() << QStringLiteral("Corvane: not serving the fake machine on %1: "
                                               "another process serves it; name another path "
                                               "in %2")
                                        .arg(path, QLatin1String(controlVariable));
        break;
    case FakeControlTransport::Listening::Failed:
        qCWarning(lcFake).noquote() << QStringLiteral("Corvane: cannot serve the fake machine on %1: %2")
                                        .arg(path, reason);
        break;
    }
}

FakeControlServer::~FakeControlServer()
{
    // The connections go with the transport; none of them may reach this object as it goes.
    for (const auto &entry : m_clients)
        entry.first->disconnect(this);
    // The keys of m_clients point to connections the transport owns, so the map is emptied before
    // the transport goes.
    m_clients.clear();
    m_transport.reset();
}

bool FakeControlServer::isListening() const
{
    // There is no transport at all when the module could not be loaded.
    return m_transport && m_transport->isListening();
}

// Null for a connection that is no longer a client. Each Client is held by its own pointer, so the
// result outlives changes to other entries, but not the removal of this one.
FakeControlServer::Client *FakeControlServer::find(QIODevice *socket) const
{
    const auto entry = m_clients.find(socket);
    return entry == m_clients.end() ? nullptr : entry->second.get();
}

void FakeControlServer::onNewConnection()
{
    // One notification may stand for several waiting connections, so they are taken until none is
    // left.
    while (QIODevice *socket = m_transport->nextPendingConnection()) {
        // An unknown peer has the id -1, which no user id converted to qint64 equals, so it is
        // turned away like another user's process. Neither gets a word of explanation.
        if (m_transport->peerUid(socket) != qint64(geteuid())) {
            m_transport->abort(socket);
            socket->deleteLater();
            continue;
        }
        // makeRoom runs only when all places are taken; when it succeeds it has removed one
        // client, and the new one goes on below.
        if (qsizetype(m_clients.size()) >= m_limits.clients && !makeRoom()) {
            socket->disconnect(this);
            sayGoodbye(socket, QByteArray(),
                       QStringLiteral("too many clients: %1 connected, all busy; try again "
                                      "when one of them is done")
                               .arg(m_clients.size()));
            continue;
        }
        auto client = std::make_unique<Client>();
        client->active.start();
        // Entered in the map before its signals are connected and the greeting is sent, since send
        // looks the client up and writes nothing to a stranger.
        m_clients.emplace(socket, std::move(client));
        // Qt reads no more than this ahead of the lines taken from it.
        m_transport->setReadBufferSize(socket, m_limits.lineLength);
        connect(socket, &QIODevice::readyRead, this, &FakeControlServer::onReadyRead);
        connect(socket, &QIODevice::bytesWritten, this, &FakeControlServer::onBytesWritten);
        m_transport->whenDisconnected(socket, this, [this, socket] { onDisconnected(socket); });
        listenToMachine();
        send(socket, {{QStringLiteral("hello"), QStringLiteral("corvane-fake-machine")},
                      {QStringLiteral("version"), 2}});
    }
}

// Closes the client idle longest, unless every client is busy.
bool FakeControlServer::makeRoom()
{
    QIODevice *idlest = nullptr;
    // Starts below zero, so that a client active this very millisecond, with 0 elapsed, can still
    // be chosen as the idlest and then be measured against busyTime.
    qint64 idle = -1;
    for (const auto &[socket, client] : m_clients) {
        if (client->active.elapsed() > idle) {
            idle = client->active.elapsed();
            idlest = socket;
        }
    }
    if (!idlest || idle < m_limits.busyTime)
        return false;
    // Called after the loop has ended, as close removes the entry from the map the loop walks.
    close(idlest, QStringLiteral("this connection was idle longest (%1 s) and gives its place to "
                                 "a new client; connect again when needed")
                          .arg(idle / 1000));
    return true;
}

void FakeControlServer::onDisconnected(QIODevice *socket)
{
    // Nothing is erased when drop or close has let go of the client first; they see to the
    // deletion of the connection themselves.
    if (m_clients.erase(socket))
        socket->deleteLater();
}

// The hard way out: whatever is still queued is lost. The entry goes first, so that a second call
// for the same connection does nothing, and the signals are cut before abort can emit any to this
// object.
void FakeControlServer::drop(QIODevice *socket)
{
    if (!m_clients.erase(socket))
        return;
    socket->disconnect(this);
    m_transport->abort(socket);
    socket->deleteLater();
}

void FakeControlServer::close(QIODevice *socket, const QString &reason)
{
    const auto entry = m_clients.find(socket);
    if (entry == m_clients.end())
        return;
    // A reply line cut short is ended first, so that the reason stands on a line of its own.
    const LongReply *reply = entry->second->reply.get();
    const QByteArray prefix = reply && reply->begun && !reply->inParts ? "\n" : "";
    // This frees the Client and its reply, so prefix had to be worked out before. From here on the
    // connection is no client: no event is sent to it and its input is ignored.
    m_clients.erase(entry);
    socket->disconnect(this);
    sayGoodbye(socket, prefix, reason);
}

void FakeControlServer::sayGoodbye(QIODevice *socket, const QByteArray &prefix,
                                   const QString &reason)
{
    // Written directly, since sendLine serves only connections that are in m_clients.
    socket->write(prefix + jsonLine({{QStringLiteral("error"), reason}}));
    m_transport->disconnectFromServer(socket);
    // With nothing left to write, the connection can be closed already, and no disconnect signal
    // would come later to delete it.
    if (!m_transport->isConnected(socket)) {
        socket->deleteLater();
        return;
    }
    // A client that reads nothing is not waited for.
    m_transport->whenDisconnected(socket, socket, [socket] { socket->deleteLater(); });
    // The socket is the timer's context, so the shot is dropped if the socket is deleted first.
    // That also covers the bare transport pointer: connections go with the transport, so the
    // lambda cannot outlive it.
    QTimer::singleShot(goodbyeTime, socket, [transport = m_transport.get(), socket] {
        transport->abort(socket);
        socket->deleteLater();
    });
}

void FakeControlServer::onReadyRead()
{
    if (auto *socket = qobject_cast<QIODevice *>(sender()))
        processInput(socket);
}

void FakeControlServer::onBytesWritten()
{
    auto *socket = qobject_cast<QIODevice *>(sender());
    Client *client = socket ? find(socket) : nullptr;
    if (!client || !client->reply)
        return;
    // A client that reads its long reply is busy; one that only takes in events is not, or
    // a machine's steady events would keep every idle client in its place.
    client->active.start();
    if (!m_longReplyTimer.isActive())
        m_longReplyTimer.start();
}

void FakeControlServer::processInput(QIODevice *socket)
{
    Client *client = find(socket);
    // The lines after a long reply wait for its end; unread, they hold back the client.
    if (!client || client->reply)
        return;
    // The buffer is held here while the lines run: a call may drop this client.
    QByteArray pending = std::exchange(client->pending, QByteArray());
    // Reading also makes room in the connection's limited buffer. New bytes restart the clock for
    // the unfinished line, even if only one arrived.
    const QByteArray arrived = socket->readAll();
    if (!arrived.isEmpty())
        client->grown.start();
    pending.append(arrived);
    qsizetype start = 0;
    qsizetype newline;
    bool tooLong = false;
    while ((newline = pending.indexOf('\n', start)) >= 0) {
        // The newline is not counted: a line of exactly lineLength bytes is still taken.
        if (newline - start > m_limits.lineLength) {
            tooLong = true;
            break;
        }
        const QByteArray line = pending.mid(start, newline - start);
        start = newline + 1;
        client->active.start();
        handleLine(socket, line);
        // Running the line may have dropped the client, for instance because its queue was full.
        // The old pointer is then dangling, and the lines after it are given up with the client.
        client = find(socket);
        if (!client)
            return;
        // The line asked for a snapshot. The lines behind it stay in pending until
        // continueLongReply has finished and calls this method again.
        if (client->reply)
            break;
    }
    // Removes all taken lines at once: from "a\nb\nc", start is 4 and "c" is left.
    pending.remove(0, start);
    // Without a long reply, what remains has no newline and is one unfinished line, so its size
    // can be held against the limit. During a reply it may be several whole lines, which are
    // measured when their turn comes.
    if (tooLong || (!client->reply && pending.size() > m_limits.lineLength)) {
        send(socket, {{QStringLiteral("error"),
                       QStringLiteral("line longer than %1 bytes; connection closed")
                               .arg(m_limits.lineLength)}});
        // drop throws the queue away, so the error is pushed out first. If send has already
        // dropped the client, the socket still exists until the event loop deletes it, and drop
        // does nothing more.
        m_transport->flush(socket);
        drop(socket);
        return;
    }
    client->pending = pending;
    // The timer repeats for all clients together and stops itself in closeUnfinishedLines once no
    // line is waiting.
    if (!pending.isEmpty() && !m_unfinishedLineTimer.isActive())
        m_unfinishedLineTimer.start();
}

void FakeControlServer::closeUnfinishedLines()
{
    // Gathered first and closed after the loop, because close erases entries from the map being
    // walked.
    QList<QIODevice *> stale;
    bool waiting = false;
    for (const auto &[socket, client] : m_clients) {
        // While a long reply is under way, pending holds lines that wait for the server and not
        // for the client, so they do not count as unfinished.
        if (client->reply || client->pending.isEmpty())
            continue;
        if (client->grown.elapsed() >= m_limits.unfinishedLineTime)
            stale.append(socket);
        else
            waiting = true;
    }
    for (QIODevice *socket : std::as_const(stale))
        close(socket, QStringLiteral("a line was begun and did not grow for %1 s; connection "
                                     "closed. Send each request as one line that ends in a "
                                     "newline")
                              .arg(m_limits.unfinishedLineTime / 1000.0));
    if (!waiting)
        m_unfinishedLineTimer.stop();
}

void FakeControlServer::handleLine(QIODevice *socket, const QByteArray &line)
{
    // A blank line, or one with just a carriage return, gets no reply at all.
    if (line.trimmed().isEmpty())
        return;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    // Covers both text that does not parse and valid JSON of another kind, such as [1], where the
    // parser reports no error. The reply has no "id", as none could be read.
    if (!document.isObject()) {
        send(socket, {{QStringLiteral("ok"), false},
                      {QStringLiteral("error"),
                       QStringLiteral("not a JSON object: %1; send {\"id\": N, \"call\": NAME, "
                                      "\"args\": {...}}, or use corvane-hw attach")
                               .arg(parseError.error == QJsonParseError::NoError
                                            ? QStringLiteral("another JSON value")
                                            : parseError.errorString())}});
        return;
    }
    const QJsonObject request = document.object();
    const QString name = request.value(QStringLiteral("call")).toString();
    const QJsonObject args = request.value(QStringLiteral("args")).toObject();
    const QJsonValue id = request.value(QStringLiteral("id"));
    // Kept apart from call because this reply is not ready when the method returns: it is written
    // bit by bit over later turns of the event loop.
    if (name == QLatin1String("snapshot")) {
        startLongReply(socket, id, args.value(QStringLiteral("inParts")).toBool());
        return;
    }
    QJsonObject reply = call(socket, name, args);
    // The call may have changed the machine, and the events of that change go to this client too;
    // if they overfilled its queue, it is gone by now.
    if (!find(socket))
        return;
    // A request without "id" has an undefined value here, and inserting that leaves the member out
    // of the reply.
    reply.insert(QStringLiteral("id"), id);
    send(socket, reply);
}

void FakeControlServer::startLongReply(QIODevice *socket, const QJsonValue &id, bool inParts)
{
    // The client is known to exist, as processInput has just found it, and it has no other long
    // reply, as no line is taken while one is under way.
    Client *client = find(socket);
    client->reply = std::make_unique<LongReply>(m_machine, id, inParts);
    if (!m_longReplyTimer.isActive())
        m_longReplyTimer.start();
}

// Each turn of the event loop gives the long replies one slice of time, in turns, each up
// to what its client has room for.
void FakeControlServer::continueLongReplies()
{
    QElapsedTimer slice;
    slice.start();
    QList<QIODevice *> after;
    QList<QIODevice *> before;
    // Sorts the replies into turns by address: those above the last one continued come first, the
    // others after them. If connections at 100, 200 and 300 wait and 200 had the last turn, 300
    // goes next.
    for (const auto &entry : m_clients) {
        if (entry.second->reply)
            (quintptr(entry.first) > m_lastContinued ? after : before).append(entry.first);
    }
    after.append(before);
    // Runs over a copied list, since continuing a reply can drop clients; continueLongReply looks
    // each one up again.
    for (QIODevice *socket : std::as_const(after)) {
        // The slice is shared by all replies. When it is used up, the rest wait for the next turn,
        // which starts behind m_lastContinued, so the same clients are not passed over each time.
        if (slice.nsecsElapsed() > sliceTime) {
            m_longReplyTimer.start();
            return;
        }
        m_lastContinued = quintptr(socket);
        continueLongReply(socket, slice);
    }
}

// Writes until the machine is complete, the client's queue is full enough or the slice is over.
// Only the first of these ends the reply; the others leave it where it stands for a later call.
void FakeControlServer::continueLongReply(QIODevice *socket, const QElapsedTimer &slice)
{
    Client *client = find(socket);
    if (!client || !client->reply)
        return;
    // The reference, and the lambda that captures it, are good until client->reply is reset below.
    LongReply &reply = *client->reply;
    const auto replyObject = [&reply, this] {
        return QJsonObject{{QStringLiteral("id"), reply.id},
                           {QStringLiteral("ok"), true},
                           {QStringLiteral("machineFile"), m_machine->machineFile()}};
    };
    if (!reply.begun) {
        reply.begun = true;
        if (!reply.inParts) {
            // The reply's members, then the machine as the last one, written as it is made.
            QByteArray head = QJsonDocument(replyObject()).toJson(QJsonDocument::Compact);
            // Takes off the closing brace to add a member by hand: {"id":1,"ok":true} goes on as
            // {"id":1,"ok":true,"machine":" and is closed at the end of the reply by a quote, a
            // brace and a newline.
            head.chop(1);
            socket->write(head + ",\"machine\":\"");
        }
    }
    // These writes do not pass through sendLine and its bound; the low-water mark is what keeps a
    // slow client's queue short here.
    while (!reply.writer.atEnd() && socket->bytesToWrite() < longReplyLowWater) {
        if (slice.nsecsElapsed() > sliceTime) {
            m_longReplyTimer.start();
            return;
        }
        const QString piece = reply.writer.next(longReplyPiece);
        // The writer may give nothing although it is not at its end. An empty part is not sent,
        // and the check of the time above still bounds the loop.
        if (piece.isEmpty())
            continue;
        if (reply.inParts)
            socket->write(jsonLine({{QStringLiteral("id"), reply.id},
                                    {QStringLiteral("part"), piece}}));
        else
            socket->write(jsonStringContent(piece));
    }
    // The client reads on: its bytesWritten brings the next turn.
    if (!reply.writer.atEnd())
        return;
    // In parts, the usual reply line comes last and tells the client that it has them all.
    socket->write(reply.inParts ? jsonLine(replyObject()) : QByteArray("\"}\n"));
    // Must come before the steps below: with a reply in place processInput returns at once. The
    // output held back follows the reply's last byte, so no event lands inside its line.
    client->reply.reset();
    socket->write(std::exchange(client->held, QByteArray()));
    // The lines that waited for the reply; an unfinished one could not grow meanwhile.
    client->grown.start();
    // Last, since the waiting lines may drop the client or start another long reply; client and
    // reply must not be used after it.
    processInput(socket);
}

void FakeControlServer::send(QIODevice *socket, const QJsonObject &object)
{
    sendLine(socket, jsonLine(object));
}

void FakeControlServer::sendLine(QIODevice *socket, const QByteArray &line)
{
    Client *client = find(socket);
    if (!client)
        return;
    // Never wait for a client: what it has not read stays queued, up to a bound; during a
    // long reply, beside it.
    const qint64 queued = client->reply ? client->held.size() : socket->bytesToWrite();
    // A client that falls too far behind is dropped altogether instead of missing single events,
    // so one that stays connected has no gaps in what it was sent.
    if (queued + line.size() > m_limits.queuedOutput) {
        drop(socket);
        return;
    }
    if (client->reply)
        client->held.append(line);
    else
        socket->write(line);
}

void FakeControlServer::broadcast(const QJsonObject &object)
{
    const QString udi = object.value(QStringLiteral("udi")).toString();
    const QString name = object.value(QStringLiteral("event")).toString();
    // Made into text once and sent to all clients alike.
    const QByteArray line = jsonLine(object);
    // Taken as a copy because sendLine may drop a client and so change the map. The find in the
    // loop skips one that has gone in the meantime.
    QList<QIODevice *> sockets;
    for (const auto &entry : m_clients)
        sockets.append(entry.first);
    for (QIODevice *socket : std::as_const(sockets)) {
        Client *client = find(socket);
        if (!client)
            continue;
        if (client->filtered) {
            // A removed device matched when it was last seen.
            bool matches = client->matching.contains(udi);
            if (name != QLatin1String("deviceRemoved")) {
                // Asked anew for each event, as a changed property can change the answer. A device
                // that stops matching stays in matching, so its removal is still told although its
                // other events are not.
                matches = client->query.matches(Device(udi));
                if (matches)
                    client->matching.insert(udi);
            } else {
                client->matching.remove(udi);
            }
            if (!matches)
                continue;
        }
        sendLine(socket, line);
    }
}

void FakeControlServer::listenToMachine()
{
    // The first client brings the connections about, and they stay when clients leave. Made again
    // for the next client, they would send each event twice.
    if (m_listening)
        return;
    m_listening = true;
    DeviceNotifier *notifier = DeviceNotifier::instance();
    connect(notifier, &DeviceNotifier::deviceAdded, this, &FakeControlServer::onDeviceAdded);
    connect(notifier, &DeviceNotifier::deviceRemoved, this, &FakeControlServer::onDeviceRemoved);
    // The devices already there; later ones are connected by onDeviceAdded.
    const QStringList udis = m_machine->allUdis();
    for (const QString &udi : udis)
        listenToDevice(udi);
}

void FakeControlServer::onDeviceAdded(const QString &udi)
{
    // Told before the device's own signals are connected, so that a client hears of the device
    // before it hears from it.
    broadcast(notice("deviceAdded", udi));
    listenToDevice(udi);
}

void FakeControlServer::onDeviceRemoved(const QString &udi)
{
    broadcast(notice("deviceRemoved", udi));
}

// The facades of the device, which every handle of the application shares: what they relay is
// what the application hears.
void FakeControlServer::listenToDevice(const QString &udi)
{
    Device device(udi);
    // as() gives null for an interface the device does not have, so each block below applies just
    // to the devices it fits.
    if (auto *generic = device.as<GenericInterface>()) {
        connect(generic, &GenericInterface::propertyChanged, this,
                [this, udi](const QMap<QString, int> &changes) {
                    const QMetaEnum kinds = QMetaEnum::fromType<GenericInterface::PropertyChange>();
                    QJsonObject json;
                    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
                        // valueToKey gives null for a value that is no single named one, such as
                        // two flags combined; the number is then sent as text.
                        const char *kind = kinds.valueToKey(it.value());
                        json.insert(it.key(), kind ? QString::fromLatin1(kind)
                                                   : QString::number(it.value()));
                    }
                    QJsonObject object = notice("propertyChanged", udi);
                    object.insert(QStringLiteral("changes"), json);
                    broadcast(object);
                });
        connect(generic, &GenericInterface::conditionRaised, this,
                [this, udi](const QString &condition, const QString &reason) {
                    QJsonObject object = notice("conditionRaised", udi);
                    object.insert(QStringLiteral("condition"), condition);
                    object.insert(QStringLiteral("reason"), reason);
                    broadcast(object);
                });
    }
    if (auto *access = device.as<StorageAccess>()) {
        connect(access, &StorageAccess::accessibilityChanged, this,
                [this, udi](bool accessible) {
                    QJsonObject object = notice("accessibilityChanged", udi);
                    object.insert(QStringLiteral("accessible"), accessible);
                    broadcast(object);
                });
        connect(access, &StorageAccess::setupRequested, this,
                [this, udi] { broadcast(notice("setupRequested", udi)); });
        connect(access, &StorageAccess::teardownRequested, this,
                [this, udi] { broadcast(notice("teardownRequested", udi)); });
        connect(access, &StorageAccess::setupDone, this,
                [this, udi](ErrorType error, const QVariant &data) {
                    broadcast(outcome("setupDone", udi, error, data));
                });
        connect(access, &StorageAccess::teardownDone, this,
                [this, udi](ErrorType error, const QVariant &data) {
                    broadcast(outcome("teardownDone", udi, error, data));
                });
    }
    if (auto *drive = device.as<OpticalDrive>()) {
        connect(drive, &OpticalDrive::ejectPressed, this,
                [this, udi] { broadcast(notice("ejectPressed", udi)); });
        connect(drive, &OpticalDrive::ejectRequested, this,
                [this, udi] { broadcast(notice("ejectRequested", udi)); });
        connect(drive, &OpticalDrive::ejectDone, this,
                [this, udi](ErrorType error, const QVariant &data) {
                    broadcast(outcome("ejectDone", udi, error, data));
                });
    }
    if (auto *battery = device.as<Battery>()) {
        connect(battery, &Battery::chargePercentChanged, this, [this, udi](int value) {
            QJsonObject object = notice("chargePercentChanged", udi);
            object.insert(QStringLiteral("chargePercent"), value);
            broadcast(object);
        });
        // The overload has to be picked by its argument types. The lambda takes the state alone,
        // since Qt lets a slot leave out trailing arguments, and the udi is captured already.
        connect(battery, qOverload<int, const QString &>(&Battery::chargeStateChanged), this,
                [this, udi](int state) {
                    const char *key =
                            QMetaEnum::fromType<Battery::ChargeState>().valueToKey(state);
                    QJsonObject object = notice("chargeStateChanged", udi);
                    object.insert(QStringLiteral("chargeState"),
                                  key ? QString::fromLatin1(key) : QString::number(state));
                    broadcast(object);
                });
        // The outer lambda is called with each signal and its event name, and auto lets one body
        // serve values of different types. The name is captured as a bare pointer, so it has to
        // point to text that lasts, such as a literal.
        forEachBatteryValueSignal([this, udi, battery](auto signal, const char *name) {
            connect(battery, signal, this, [this, udi, name](auto value) {
                broadcast(valueEvent(name, udi, QJsonValue(value)));
            });
        });
    }
}

// Answers in three stages: the calls that need the server or the client are handled here, then the
// budget may refuse, then FakeControls::call does the rest. The caller adds the "id".
QJsonObject FakeControlServer::call(QIODevice *socket, const QString &name,
                                    const QJsonObject &args)
{
    const QString udi = args.value(QStringLiteral("udi")).toString();
    const auto done = [](bool ok) { return QJsonObject{{QStringLiteral("ok"), ok}}; };
    const auto text = [&args](const char *key) {
        return args.value(QLatin1String(key)).toString();
    };
    if (name == QLatin1String("machineFile"))
        return {{QStringLiteral("ok"), true},
                {QStringLiteral("machineFile"), m_machine->machineFile()}};
    if (name == QLatin1String("describe")) {
        QJsonObject reply = done(true);
        // Null leads to "plugged" false with an empty list of interfaces. "ok" stays true, as the
        // question itself was answered.
        const FakeDevice *device = m_machine->lookupDevice(udi);
        reply.insert(QStringLiteral("plugged"), device != nullptr);
        QJsonArray interfaces;
        if (device) {
            const QMetaEnum types = QMetaEnum::fromType<DeviceInterface::Type>();
            for (int i = 0; i < types.keyCount(); ++i) {
                if (device->hasInterface(DeviceInterface::Type(types.value(i))))
                    interfaces.append(QString::fromLatin1(types.key(i)));
            }
        }
        reply.insert(QStringLiteral("interfaces"), interfaces);
        return reply;
    }
    if (name == QLatin1String("watch")) {
        // The result of find is used unchecked: handleLine comes here directly from processInput,
        // which has made sure of the client.
        Client &client = *find(socket);
        // An empty query asks for every event: there is nothing to parse.
        const QString query = text("query");
        // Each watch replaces the one before: an empty query turns filtering off, and the udis
        // remembered for the old query are forgotten.
        client.filtered = !query.isEmpty();
        client.query = client.filtered ? Predicate::fromString(query) : Predicate();
        client.matching.clear();
        if (client.filtered) {
            if (!client.query.isValid()) {
                // A query that cannot be parsed does not bring the earlier one back: the client
                // gets every event from then on.
                client.filtered = false;
                return {{QStringLiteral("ok"), false},
                        {QStringLiteral("error"),
                         QStringLiteral("'%1' is not a valid predicate").arg(query.left(200))}};
            }
            // The devices that match now are noted at once, so that the removal of one that never
            // sent an event under this watch is still told.
            const QList<Device> devices = Device::listFromQuery(client.query);
            for (const Device &device : devices)
                client.matching.insert(device.udi());
        }
        return done(true);
    }
    // The refusal has to come before the control runs, as nothing here would undo it, and the
    // record after it, as it needs the reply.
    if (const QString refusal = m_budget.refusal(name, args); !refusal.isEmpty())
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), refusal}};
    // An empty reply means that the name is no control; it falls through to the error below and is
    // not recorded.
    if (QJsonObject reply = FakeControls::call(name, args); !reply.isEmpty()) {
        m_budget.record(name, args, reply, m_machine);
        return reply;
    }
    return {{QStringLiteral("ok"), false},
            {QStringLiteral("error"),
             QStringLiteral("no call '%1'; this socket serves corvane-hw attach and monitor")
                     .arg(name.left(100))}};
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
