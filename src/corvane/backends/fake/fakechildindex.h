// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECHILDINDEX_H
#define CORVANE_BACKENDS_FAKE_FAKECHILDINDEX_H

#include "fakedevice.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>

namespace Corvane {
namespace Backends {
namespace Fake {

// The plugged devices of a machine by the UDI of their parent, so that the children of one
// device are found without looking at every device. A device joins and leaves it as it is
// plugged and unplugged (FakeDevice::setChildIndex()) and moves in it when its "parent"
// property changes. Each device is held by its shared state, which every copy of it shares.
class FakeChildIndex
{
public:
    using Member = const FakeDevice::Private *;

    void add(Member device, const QString &parentUdi);
    void remove(Member device, const QString &parentUdi);
    void move(Member device, const QString &oldParentUdi, const QString &newParentUdi);
    // Forgets every device at once, as when the machine goes away.
    void clear();

    // The UDIs of parentUdi's children that offer type (any for Unknown), in ascending order,
    // the order of the whole machine.
    QStringList children(const QString &parentUdi,
                         Corvane::DeviceInterface::Type type = Corvane::DeviceInterface::Unknown) const;

private:
    // Unordered: children() sorts, so that removing a child is a swap with the last one.
    QHash<QString, QList<Member>> m_children;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
