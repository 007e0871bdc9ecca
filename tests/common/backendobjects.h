// SPDX-License-Identifier: MIT
#ifndef CORVANE_TESTS_BACKENDOBJECTS_H
#define CORVANE_TESTS_BACKENDOBJECTS_H

#include "backends/fake/fakedevice.h"
#include "device_p.h"
#include "devicemanager_p.h"

#include <QtCore/QMetaProperty>
#include <QtCore/QObject>

// The fake device object behind the handles of udi in this thread, or null.
inline Corvane::Backends::Fake::FakeDevice *fakeDeviceOf(const QString &udi)
{
    return qobject_cast<Corvane::Backends::Fake::FakeDevice *>(
            Corvane::DeviceManagerPrivate::self()->privateForUdi(udi)->backendObject());
}

// The property called name of the class of object; invalid when it has none.
inline QMetaProperty metaProperty(const QObject *object, const char *name)
{
    const QMetaObject *metaObject = object->metaObject();
    return metaObject->property(metaObject->indexOfProperty(name));
}

#endif
