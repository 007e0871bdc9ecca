#include "block.h"
#include "block_p.h"

#include <corvane/ifaces/block.h>

namespace Corvane {

Block::Block(QObject *backendObject)
    : DeviceInterface(*new BlockPrivate, backendObject)
{
}

int Block::deviceMajor() const
{
    Q_D(const Block);
    return d->forward<Ifaces::Block>(0, &Ifaces::Block::deviceMajor);
}

int Block::deviceMinor() const
{
    Q_D(const Block);
    return d->forward<Ifaces::Block>(0, &Ifaces::Block::deviceMinor);
}

QString Block::device() const
{
    Q_D(const Block);
    return d->forward<Ifaces::Block>(QString(), &Ifaces::Block::device);
}

} // namespace Corvane
