// SPDX-License-Identifier: MIT
#ifndef CORVANE_INTERFACES_BLOCK_H
#define CORVANE_INTERFACES_BLOCK_H

#include <Corvane/deviceinterface.h>

namespace Corvane {

/*!
    \class Corvane::Block
    A block device: its major and minor device numbers and its device node.
*/
class CORVANE_EXPORT Block : public DeviceInterface
{
    Q_OBJECT
    Q_PROPERTY(int major READ deviceMajor)
    Q_PROPERTY(int minor READ deviceMinor)
    Q_PROPERTY(QString device READ device)
public:
    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::Block; }

    /*! The major device number; 0 when the backend is gone. */
    int deviceMajor() const;
    /*! The minor device number; 0 when the backend is gone. */
    int deviceMinor() const;
    /*! The device node, such as "/dev/sda1"; an empty string when the backend is gone. */
    QString device() const;

private:
    explicit Block(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

#endif
