#pragma once

#include <QString>

namespace tally {

// The program name: window caption, application title and configuration folder name.
QString ProgramName();

} // namespace tally
