// SPDX-License-Identifier: MIT
#include "machinesource.h"

#include "backends/fake/fakefilename.h"
#include "backends/fake/fakemanager.h"
#include "devicemanager_p.h"

#include <Corvane/DeviceNotifier>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

using Corvane::Backends::Fake::FakeManager;

namespace MachineSource {

// Builds its message from the error that the fake backend kept while reading, so the file is not
// parsed a second time here.
QString load(const QString &fileName)
{
    // The library reads the variable when the thread's first device operation creates its
    // manager, which happens here.
    qputenv("CORVANE_FAKEHW", Corvane::Backends::Fake::FakeFileName::encode(fileName));
    const QList<QObject *> backends = Corvane::DeviceManagerPrivate::self()->backends();
    const FakeManager *machine = nullptr;
    // Takes the first backend that is a fake one. Each failed cast stores null, so machine is null
    // after the loop when none matches.
    for (QObject *backend : backends) {
        if ((machine = qobject_cast<FakeManager *>(backend)))
            break;
    }
    if (!machine)
        return QStringLiteral("no fake machine was created from '%1'").arg(fileName);

    const FakeManager::ReadError error = machine->readError();
    switch (error.reason) {
    case FakeManager::ReadError::None:
        break;
    case FakeManager::ReadError::CannotOpen:
        return QStringLiteral("cannot read the machine file '%1': %2. Pass --machine FILE with "
                              "a readable file, or --machine :sample for the built-in sample")
                .arg(fileName, error.message);
    case FakeManager::ReadError::NotWellFormed:
        // %1 stands twice in the text, and the first arg() fills both places with the file name.
        return QStringLiteral("the machine file '%1' is not well-formed XML (line %2, column "
                              "%3: %4), so the library loads no device from it. Run "
                              "'corvane-hw check %1' for details")
                .arg(fileName)
                .arg(error.line)
                .arg(error.column)
                .arg(error.message);
    case FakeManager::ReadError::TooLong:
        return QStringLiteral("the machine file '%1' was not read: %2").arg(fileName, error.message);
    }
    return QString();
}

bool waitUntilReady(int milliseconds)
{
    Corvane::DeviceNotifier *notifier = Corvane::DeviceNotifier::instance();
    // The ready signal may have been sent before this call; waiting for it then would use up the
    // whole time.
    if (notifier->isReady())
        return true;
    QEventLoop loop;
    QObject::connect(notifier, &Corvane::DeviceNotifier::ready, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timeout still pending when the loop goes out of
    // scope is dropped.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    // Either the signal or the timeout can end the loop, so the state is asked again.
    return notifier->isReady();
}

} // namespace MachineSource
