#ifndef CORVANE_BACKENDS_FAKE_FAKECHILDINDEX_H
#define CORVANE_BACKENDS_FAKE_FAKECHILDINDEX_H

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace Corvane {
namespace Backends {
namespace Fake {

// The plugged devices of a machine by the UDI of their parent, so that the children of one
// device are found without looking at every device. The manager adds and removes devices as
// they are plugged and unplugged; a device tells it when its "parent" property changes.
class FakeChildIndex
{
public:
    void add(const QString &udi, const QString &parentUdi);
    void remove(const QString &udi, const QString &parentUdi);
    void move(const QString &udi, const QString &oldParentUdi, const QString &newParentUdi);

    // The UDIs of parentUdi's children in ascending order, the order of the whole machine.
    QStringList children(const QString &parentUdi) const;

private:
    QHash<QString, QSet<QString>> m_children;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
