#include "app/app_info.h"

namespace tally {

QString ProgramName()
{
    return QStringLiteral("Tallyvane");
}

QString ProgramDescription()
{
    return QStringLiteral("Build invoices quickly and easily.\r\nVersion Tallyvane 2020.2.1 Beta");
}

// A reserved example domain: the project has no web site of its own yet.
QString WebSiteAddress()
{
    return QStringLiteral("www.tallyvane.example");
}

QString WebSiteUrl()
{
    return QStringLiteral("https://www.tallyvane.example/");
}

} // namespace tally
