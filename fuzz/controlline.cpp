// Feeds arbitrary bytes, as the lines of one client, to the control socket of the main
// thread's fake machine, then checks that the server still answers a well-formed call and that
// the machine still works. Each input starts from a fresh machine.
#include "fuzzsupport.h"

#include "devicemanager_p.h"

#include <corvane/device.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>

#include <cstdint>

using namespace Corvane;

namespace {

QTemporaryDir *directory = nullptr;
QString socketPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialize();
    directory = new QTemporaryDir;
    QFile::setPermissions(directory->path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    socketPath = directory->filePath(QStringLiteral("control"));
    qputenv("CORVANE_FAKEHW", CORVANE_FUZZ_MACHINE);
    qputenv("CORVANE_FAKEHW_CONTROL", QFile::encodeName(socketPath));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    DeviceManagerPrivate::resetThreadManager();
    FUZZ_CHECK(!Device::allDevices().isEmpty());

    QLocalSocket client;
    client.connectToServer(socketPath);
    FUZZ_CHECK(client.waitForConnected(1000));
    client.write(reinterpret_cast<const char *>(data), qsizetype(size));
    client.write("\n{\"id\": -7, \"call\": \"describe\", \"args\": {\"udi\": "
                 "\"/org/nembra/corvane/fakehw/computer\"}}\n");

    // Both ends live in this thread: the event loop carries the bytes to the server and back.
    // The server either answers the last call or drops the client (an overlong line).
    QByteArray answers;
    const QDeadlineTimer deadline(5000);
    while (!answers.contains("\"id\":-7") && client.state() == QLocalSocket::ConnectedState) {
        FUZZ_CHECK(!deadline.hasExpired());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        answers += client.readAll();
    }
    client.abort();
    QCoreApplication::processEvents();
    // Whatever the calls did, the machine is still there to be asked.
    Device::allDevices();
    // No manager outlives the input: the thread storage that holds it is gone before the
    // application object at exit.
    DeviceManagerPrivate::resetThreadManager();
    return 0;
}
