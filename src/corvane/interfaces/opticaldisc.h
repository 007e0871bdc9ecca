// SPDX-License-Identifier: MIT
#ifndef CORVANE_INTERFACES_OPTICALDISC_H
#define CORVANE_INTERFACES_OPTICALDISC_H

#include <Corvane/storagevolume.h>

namespace Corvane {

/*!
    \class Corvane::OpticalDisc
    A disc in an optical drive: its content, its type and whether more can be written to it.
*/
class CORVANE_EXPORT OpticalDisc : public StorageVolume
{
    Q_OBJECT
    Q_PROPERTY(ContentTypes availableContent READ availableContent)
    Q_PROPERTY(DiscType discType READ discType)
    Q_PROPERTY(bool appendable READ isAppendable)
    Q_PROPERTY(bool blank READ isBlank)
    Q_PROPERTY(bool rewritable READ isRewritable)
    Q_PROPERTY(qulonglong capacity READ capacity)
public:
    /*! A kind of content on a disc; ContentTypes is a set of them. */
    enum ContentType : int {
        NoContent = 0x00,
        Audio = 0x01,
        Data = 0x02,
        VideoCd = 0x04,
        SuperVideoCd = 0x08,
        VideoDvd = 0x10,
        VideoBluRay = 0x20
    };
    Q_ENUM(ContentType)
    Q_DECLARE_FLAGS(ContentTypes, ContentType)
    Q_FLAG(ContentTypes)

    /*! The physical type of a disc. */
    enum DiscType : int {
        UnknownDiscType = -1,
        CdRom = 0,
        CdRecordable = 1,
        CdRewritable = 2,
        DvdRom = 3,
        DvdRam = 4,
        DvdRecordable = 5,
        DvdRewritable = 6,
        DvdPlusRecordable = 7,
        DvdPlusRewritable = 8,
        DvdPlusRecordableDuallayer = 9,
        DvdPlusRewritableDuallayer = 10,
        BluRayRom = 11,
        BluRayRecordable = 12,
        BluRayRewritable = 13,
        HdDvdRom = 14,
        HdDvdRecordable = 15,
        HdDvdRewritable = 16
    };
    Q_ENUM(DiscType)

    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::OpticalDisc; }

    /*! The kinds of content on the disc; no bits set when the backend is gone. */
    ContentTypes availableContent() const;
    /*! The disc type; UnknownDiscType when it cannot be told or the backend is gone. */
    DiscType discType() const;
    /*! Whether data can be added to the disc; false when the backend is gone. */
    bool isAppendable() const;
    /*! Whether the disc is empty; false when the backend is gone. */
    bool isBlank() const;
    /*! Whether the disc can be erased and written again; false when the backend is gone. */
    bool isRewritable() const;
    /*! The capacity in bytes; 0 when the backend is gone. */
    qulonglong capacity() const;

private:
    explicit OpticalDisc(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

Q_DECLARE_OPERATORS_FOR_FLAGS(Corvane::OpticalDisc::ContentTypes)

#endif
