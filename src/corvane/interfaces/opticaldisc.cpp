// SPDX-License-Identifier: MIT
#include "opticaldisc.h"
#include "deviceinterface_p.h"

#include <corvane/contracts/opticaldisc.h>

namespace Corvane {

namespace {

// The flags type is otherwise known only as QFlags<Corvane::OpticalDisc::ContentType>.
const int contentTypesId =
        qRegisterMetaType<OpticalDisc::ContentTypes>("Corvane::OpticalDisc::ContentTypes");

} // namespace

// The private object is a plain DeviceInterfacePrivate although the base is StorageVolume, so the
// getters below must reach it through Q_D(const DeviceInterface) and not through a more derived
// private type.
OpticalDisc::OpticalDisc(QObject *backendObject)
    : StorageVolume(*new DeviceInterfacePrivate, backendObject)
{
    // The type is registered when the constant is initialised, not here; this line only counts as
    // a use, which avoids an unused-variable warning.
    Q_UNUSED(contentTypesId);
}

OpticalDisc::ContentTypes OpticalDisc::availableContent() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::OpticalDisc>(ContentTypes(),
                                           &Ifaces::OpticalDisc::availableContent);
}

OpticalDisc::DiscType OpticalDisc::discType() const
{
    Q_D(const DeviceInterface);
    // The fallback must be named: UnknownDiscType is -1, while a zero-initialised DiscType would
    // be 0, which is CdRom.
    return d->forward<Ifaces::OpticalDisc>(UnknownDiscType, &Ifaces::OpticalDisc::discType);
}

bool OpticalDisc::isAppendable() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::OpticalDisc>(false, &Ifaces::OpticalDisc::isAppendable);
}

bool OpticalDisc::isBlank() const
{
    Q_D(const DeviceInterface);
    // False here does not imply content: with the backend gone, availableContent() has no bits set
    // either.
    return d->forward<Ifaces::OpticalDisc>(false, &Ifaces::OpticalDisc::isBlank);
}

bool OpticalDisc::isRewritable() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::OpticalDisc>(false, &Ifaces::OpticalDisc::isRewritable);
}

qulonglong OpticalDisc::capacity() const
{
    Q_D(const DeviceInterface);
    return d->forward<Ifaces::OpticalDisc>(qulonglong(0), &Ifaces::OpticalDisc::capacity);
}

} // namespace Corvane
