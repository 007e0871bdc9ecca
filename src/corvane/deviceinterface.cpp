// SPDX-License-Identifier: MIT
#include "deviceinterface.h"
#include "deviceinterface_p.h"
#include "interfacetype_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QMetaEnum>
#include <QtCore/QMetaMethod>
#include <QtCore/QSet>

#include <iterator>
#include <utility>
#include <vector>

namespace Corvane {

namespace {

// The error type must be known before any facade exists, so that *Done signals can be queued.
const int errorTypeId = qRegisterMetaType<Corvane::ErrorType>("Corvane::ErrorType");

} // namespace

DeviceInterfacePrivate::DeviceInterfacePrivate() = default;

DeviceInterfacePrivate::~DeviceInterfacePrivate() = default;

namespace {

using Relays = std::vector<std::pair<QMetaMethod, QMetaMethod>>;

// Calls found(source, relay) for each signal of the facade classes that the backend class has
// with the same signature, and missing(relay) for each other one. QObject's and
// DeviceInterface's own signals are no notifications of the device; a signal with a defaulted
// argument has a clone without it, which is the same notification.
template<typename Found, typename Missing>
void matchSignals(const QMetaObject *from, const QMetaObject *to, Found found, Missing missing)
{
    for (int i = DeviceInterface::staticMetaObject.methodCount(); i < to->methodCount(); ++i) {
        const QMetaMethod relay = to->method(i);
        if (relay.methodType() != QMetaMethod::Signal || (relay.attributes() & QMetaMethod::Cloned))
            continue;
        const int sourceIndex = from->indexOfSignal(relay.methodSignature().constData());
        if (sourceIndex >= 0)
            found(from->method(sourceIndex), relay);
        else
            missing(relay);
    }
}

// The backend's signal for each signal of the facade classes, matched by signature.
Relays findRelays(const QMetaObject *from, const QMetaObject *to)
{
    Relays relays;
    matchSignals(
            from, to,
            [&](const QMetaMethod &source, const QMetaMethod &relay) {
                relays.emplace_back(source, relay);
            },
            [](const QMetaMethod &) {});
    return relays;
}

} // namespace

void DeviceInterfacePrivate::relaySignals(QObject *backend, DeviceInterface *facade)
{
    if (!backend)
        return;
    // Matching signatures costs far more than connecting, and every facade of a class asks the
    // same of the same backend class: keep the pairs found, per thread, for the two classes.
    thread_local QHash<QPair<const QMetaObject *, const QMetaObject *>, Relays> known;
    const auto classes = qMakePair(backend->metaObject(), facade->metaObject());
    auto entry = known.find(classes);
    if (entry == known.end())
        entry = known.insert(classes, findRelays(classes.first, classes.second));
    for (const auto &[signal, relay] : *entry)
        QObject::connect(backend, signal, facade, relay);
}

QList<QByteArray> DeviceInterfacePrivate::unrelayedSignals(const QMetaObject *backendClass,
                                                           const QMetaObject *facadeClass)
{
    const QList<QByteArray> optional = InterfaceType::optionalSignalsOf(facadeClass);
    QList<QByteArray> unrelayed;
    matchSignals(
            backendClass, facadeClass, [](const QMetaMethod &, const QMetaMethod &) {},
            [&](const QMetaMethod &relay) {
                if (!optional.contains(relay.methodSignature()))
                    unrelayed.append(relay.methodSignature());
            });
    return unrelayed;
}

void DeviceInterfacePrivate::checkRelays(const QObject *backend, const QMetaObject *facadeClass)
{
#ifdef QT_NO_DEBUG
    Q_UNUSED(backend);
    Q_UNUSED(facadeClass);
#else
    if (!backend || backend->metaObject() == &QObject::staticMetaObject)
        return;
    thread_local QSet<QPair<const QMetaObject *, const QMetaObject *>> checked;
    const auto classes = qMakePair(backend->metaObject(), facadeClass);
    if (checked.contains(classes))
        return;
    checked.insert(classes);
    const QList<QByteArray> unrelayed = unrelayedSignals(classes.first, classes.second);
    if (!unrelayed.isEmpty()) {
        qFatal("%s lacks the signals %s of the facade %s, which would never be relayed: declare "
               "them in its Q_SIGNALS with these signatures",
               classes.first->className(), unrelayed.join(", ").constData(),
               classes.second->className());
    }
#endif
}

void DeviceInterfacePrivate::relaySignalsOnce(DeviceInterface *facade)
{
    if (relayed.testAndSetRelaxed(0, 1))
        relaySignals(backendInterface.data(), facade);
}

DeviceInterface::DeviceInterface(DeviceInterfacePrivate &dd, QObject *backendObject)
    : QObject(nullptr)
    , d_ptr(&dd)
{
    Q_UNUSED(errorTypeId);
    d_ptr->setBackendObject(backendObject);
}

DeviceInterface::~DeviceInterface()
{
    delete d_ptr->backendObject();
    delete d_ptr;
}

void DeviceInterface::connectNotify(const QMetaMethod &signal)
{
    // QObject's own signals are no notifications of the device.
    if (signal.methodIndex() >= DeviceInterface::staticMetaObject.methodCount())
        d_ptr->relaySignalsOnce(this);
}

bool DeviceInterface::isValid() const
{
    Q_D(const DeviceInterface);
    return d->backendObject() != nullptr;
}

QString DeviceInterface::typeToString(Type type)
{
    const QMetaEnum metaEnum = QMetaEnum::fromType<Type>();
    return QString::fromLatin1(metaEnum.valueToKey(type));
}

DeviceInterface::Type DeviceInterface::stringToType(const QString &type)
{
    const QMetaEnum metaEnum = QMetaEnum::fromType<Type>();
    const QByteArray name = type.toUtf8();
    for (int i = 0; i < metaEnum.keyCount(); ++i) {
        if (name == metaEnum.key(i))
            return static_cast<Type>(metaEnum.value(i));
    }
    return static_cast<Type>(-1);
}

QString errorDescription(ErrorType error)
{
    // One sentence each, as a message box or a log line shows it; the context is the
    // enumeration's name, so the catalogs list them together.
    static const struct {
        const char *text;
        const char *comment;
    } descriptions[] = {
        QT_TRANSLATE_NOOP3("Corvane::ErrorType", "No error", "NoError"),
        QT_TRANSLATE_NOOP3("Corvane::ErrorType",
                           "Permission denied: the system did not allow the operation",
                           "PermissionDenied"),
        QT_TRANSLATE_NOOP3("Corvane::ErrorType",
                           "The device is busy: a program still uses it", "DeviceBusy"),
        QT_TRANSLATE_NOOP3("Corvane::ErrorType", "The operation failed", "OperationFailed"),
        QT_TRANSLATE_NOOP3("Corvane::ErrorType", "The operation was canceled",
                           "OperationCanceled"),
        QT_TRANSLATE_NOOP3("Corvane::ErrorType", "An option of the request is not valid",
                           "InvalidOption"),
        QT_TRANSLATE_NOOP3("Corvane::ErrorType",
                           "The driver or system service that does this is missing",
                           "DriverMissing"),
    };
    if (error >= std::size(descriptions))
        return QString();
    return QCoreApplication::translate("Corvane::ErrorType", descriptions[error].text,
                                       descriptions[error].comment);
}

QString DeviceInterface::typeDescription(Type type)
{
    if (type == Unknown)
        return tr("Unknown", "Unknown device type");
    const InterfaceType *entry = InterfaceType::find(type);
    // The texts are marked for translation in the table.
    return entry ? staticMetaObject.tr(entry->description.text, entry->description.comment)
                 : QString();
}

} // namespace Corvane
