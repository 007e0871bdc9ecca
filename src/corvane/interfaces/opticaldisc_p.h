#ifndef CORVANE_INTERFACES_OPTICALDISC_P_H
#define CORVANE_INTERFACES_OPTICALDISC_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include "storagevolume_p.h"

namespace Corvane {

class OpticalDiscPrivate : public StorageVolumePrivate
{
};

} // namespace Corvane

#endif
