#ifndef CORVANE_TESTS_TESTMACHINE_H
#define CORVANE_TESTS_TESTMACHINE_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include "devicemanager_p.h"

// Points the calling thread at a machine file of tests/data (or at no machine for an empty
// name) and drops the thread's manager, so that the next device operation reads it anew.
inline QString testData(const QString &name)
{
    return QStringLiteral(CORVANE_TEST_DATA "/") + name;
}

inline void useMachine(const QString &name)
{
    if (name.isEmpty())
        qunsetenv("CORVANE_FAKEHW");
    else
        qputenv("CORVANE_FAKEHW", testData(name).toLocal8Bit());
    Corvane::DeviceManagerPrivate::resetThreadManager();
}

inline QString fakeUdi(const char *name)
{
    return QStringLiteral("/org/nembra/corvane/fakehw/") + QLatin1String(name);
}

#endif
