#ifndef CORVANE_INTERFACES_STORAGEACCESS_P_H
#define CORVANE_INTERFACES_STORAGEACCESS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include "deviceinterface_p.h"

namespace Corvane {

class StorageAccessPrivate : public DeviceInterfacePrivate
{
};

} // namespace Corvane

#endif
