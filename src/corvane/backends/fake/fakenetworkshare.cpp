#include "fakenetworkshare.h"

namespace Corvane {
namespace Backends {
namespace Fake {

FakeNetworkShare::FakeNetworkShare(FakeDevice *device)
    : FakeDeviceInterface(device)
{ }

Corvane::NetworkShare::ShareType FakeNetworkShare::type() const
{
    using Share = Corvane::NetworkShare;
    static const Name<Share::ShareType> names[] = {
        {"nfs", Share::Nfs},
        {"cifs", Share::Cifs},
        {"smb3", Share::Smb3},
    };
    return readName(QStringLiteral("type"), names, Share::Unknown);
}

QUrl FakeNetworkShare::url() const
{
    return QUrl(readString(QStringLiteral("url")), QUrl::TolerantMode);
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
