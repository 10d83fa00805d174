#pragma once

#include <QtGlobal>

namespace tally::test {

// The process's peak resident memory in kB since it started or was last reset; -1 when unknown.
qint64 PeakResidentKb();

// The process's resident memory in kB now; -1 when unknown.
qint64 ResidentKb();

// Starts a new peak at the current resident memory; false when the system cannot.
bool ResetPeakResident();

} // namespace tally::test
