// SPDX-License-Identifier: MIT
#ifndef CORVANE_INTERFACES_OPTICALDRIVE_H
#define CORVANE_INTERFACES_OPTICALDRIVE_H

#include <Corvane/storagedrive.h>

#include <QtCore/QList>
#include <QtCore/QVariant>

namespace Corvane {

/*!
    \class Corvane::OpticalDrive
    A storage drive for optical media: the media it handles, its speeds, and ejection.
*/
class CORVANE_EXPORT OpticalDrive : public StorageDrive
{
    Q_OBJECT
    Q_PROPERTY(MediumTypes supportedMedia READ supportedMedia)
    Q_PROPERTY(int readSpeed READ readSpeed)
    Q_PROPERTY(int writeSpeed READ writeSpeed)
    Q_PROPERTY(QList<int> writeSpeeds READ writeSpeeds)
public:
    /*! A kind of optical medium; MediumTypes is a set of them. */
    enum MediumType : int {
        UnknownMediumType = 0x00000,
        Cdr = 0x00001,
        Cdrw = 0x00002,
        Dvd = 0x00004,
        Dvdr = 0x00008,
        Dvdrw = 0x00010,
        Dvdram = 0x00020,
        Dvdplusr = 0x00040,
        Dvdplusrw = 0x00080,
        Dvdplusdl = 0x00100,
        Dvdplusdlrw = 0x00200,
        Bd = 0x00400,
        Bdr = 0x00800,
        Bdre = 0x01000,
        HdDvd = 0x02000,
        HdDvdr = 0x04000,
        HdDvdrw = 0x08000
    };
    Q_ENUM(MediumType)
    Q_DECLARE_FLAGS(MediumTypes, MediumType)
    Q_FLAG(MediumTypes)

    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::OpticalDrive; }

    /*! The media the drive can handle; no bits set when the backend is gone. */
    MediumTypes supportedMedia() const;
    /*! The maximum read speed in kilobytes per second; 0 when the backend is gone. */
    int readSpeed() const;
    /*! The current write speed in kilobytes per second; 0 when the backend is gone. */
    int writeSpeed() const;
    /*! The write speeds the drive offers, in kilobytes per second; an empty list when the
        backend is gone. */
    QList<int> writeSpeeds() const;

    /*! Asks the drive to eject its medium and returns whether the request was accepted; the
        outcome follows in ejectDone(). False when the backend is gone. */
    bool eject();

Q_SIGNALS:
    /*! The eject button of the drive \a udi was pressed. */
    void ejectPressed(const QString &udi);
    /*! An ejection of the drive \a udi finished with \a error and its \a errorData. */
    void ejectDone(Corvane::ErrorType error, QVariant errorData, const QString &udi);
    /*! An ejection of the drive \a udi was requested. */
    void ejectRequested(const QString &udi);

private:
    explicit OpticalDrive(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

Q_DECLARE_OPERATORS_FOR_FLAGS(Corvane::OpticalDrive::MediumTypes)

#endif
