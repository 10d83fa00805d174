#include "app/app_info.h"

namespace tally {

QString ProgramName()
{
    return QStringLiteral("Tallyvane");
}

} // namespace tally
