// SPDX-License-Identifier: MIT
#ifndef CORVANE_FUZZ_FUZZSUPPORT_H
#define CORVANE_FUZZ_FUZZSUPPORT_H

#include "devicemanager_p.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>

// What the fuzzers share: an application object, so that the main thread's device manager
// is destroyed with it before the leak check at exit, and a message handler that swallows the
// messages the library writes on bad input while turning every other warning into a crash.
namespace FuzzSupport {

// Counts of the expected messages seen since the last reset; the targets check them.
inline std::atomic<int> readerWarnings{0};
inline std::atomic<int> parserWarnings{0};

inline void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    static const QString readerPrefix =
            QStringLiteral("void Corvane::Backends::Fake::FakeManager::parseMachineFile() ");
    static const QString parserPrefix = QStringLiteral("ERROR from corvane predicate parser: ");

    if (message.startsWith(readerPrefix)) {
        if (type != QtDebugMsg)
            ++readerWarnings;
        return;
    }
    if (message.startsWith(parserPrefix)) {
        ++parserWarnings;
        return;
    }
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    // Any other warning means the library misused Qt or wrote a message it should not.
    std::fprintf(stderr, "unexpected message: %s\n", message.toLocal8Bit().constData());
    std::abort();
}

inline void initialize()
{
    // The per-thread store of device managers must outlive the application object: statics
    // are destroyed in the reverse order of their making, and the application's destruction
    // is what deletes the main thread's manager.
    Corvane::DeviceManagerPrivate::resetThreadManager();
    static int argc = 1;
    static char name[] = "corvane-fuzzer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    qInstallMessageHandler(messageHandler);
}

// Aborts with a note, so that libFuzzer keeps the input that broke an invariant.
#define FUZZ_CHECK(condition)                                                                    \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);  \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

} // namespace FuzzSupport

#endif
