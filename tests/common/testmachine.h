// SPDX-License-Identifier: MIT
#ifndef CORVANE_TESTS_TESTMACHINE_H
#define CORVANE_TESTS_TESTMACHINE_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include "devicemanager_p.h"

// Points the calling thread at a machine file of tests/data (or at no backend at all for an
// empty name: CORVANE_FAKEHW set and empty, since unset means this machine's own) and drops the thread's manager, so that the next device operation reads it anew.
inline QString testData(const QString &name)
{
    return QStringLiteral(CORVANE_TEST_DATA "/") + name;
}

inline void useMachine(const QString &name)
{
    if (name.isEmpty())
        qputenv("CORVANE_FAKEHW", QByteArray());
    else
        qputenv("CORVANE_FAKEHW", testData(name).toLocal8Bit());
    Corvane::DeviceManagerPrivate::resetThreadManager();
}

inline QString fakeUdi(const char *name)
{
    return QStringLiteral("/org/nembra/corvane/fakehw/") + QLatin1String(name);
}

#endif
