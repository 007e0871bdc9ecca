// SPDX-License-Identifier: MIT
#ifndef CORVANE_NETWORKSHARE_H
#define CORVANE_NETWORKSHARE_H

#include <Corvane/deviceinterface.h>

#include <QtCore/QUrl>

namespace Corvane {

/*!
    \class Corvane::NetworkShare
    A share on the network: what kind of share it is and where it lives.
*/
class CORVANE_EXPORT NetworkShare : public DeviceInterface
{
    Q_OBJECT
    Q_PROPERTY(ShareType type READ type)
    Q_PROPERTY(QUrl url READ url)
public:
    /*! The protocol family of a share. */
    enum ShareType : int { Unknown = 0, Nfs = 1, Cifs = 2, Smb3 = 3 };
    Q_ENUM(ShareType)

    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::NetworkShare; }

    /*! The kind of share; Unknown when the backend is gone. */
    ShareType type() const;
    /*! The share's location; an empty URL when the backend is gone. */
    QUrl url() const;

private:
    explicit NetworkShare(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

#endif
