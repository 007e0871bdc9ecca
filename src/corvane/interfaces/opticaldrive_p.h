#ifndef CORVANE_INTERFACES_OPTICALDRIVE_P_H
#define CORVANE_INTERFACES_OPTICALDRIVE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include "storagedrive_p.h"

namespace Corvane {

class OpticalDrivePrivate : public StorageDrivePrivate
{
};

} // namespace Corvane

#endif
