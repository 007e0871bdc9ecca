// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_EXITCODE_H
#define CORVANE_HW_EXITCODE_H

// Exit codes: as grep, 1 says "nothing found"; 2 is a usage error (or a machine that cannot
// be read); 3 says that the output could not be written.
enum ExitCode { ExitSuccess = 0, ExitNotFound = 1, ExitUsage = 2, ExitOutput = 3 };

#endif
