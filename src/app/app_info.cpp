#include "app/app_info.h"

#include "app/version.h"

#include <QUrl>

namespace tally {

namespace {

const char *const CommandName = "tallyvane";

} // namespace

QString ProgramName()
{
    return QStringLiteral("Tallyvane");
}

QString ProgramVersion()
{
    return QStringLiteral(TALLYVANE_VERSION);
}

QString ProgramDescription()
{
    return QStringLiteral("Build invoices quickly and easily.\r\nVersion Tallyvane %1 Beta").arg(ProgramVersion());
}

QString WebSiteAddress()
{
    return QUrl(WebSiteUrl()).host();
}

QString WebSiteUrl()
{
    return QStringLiteral(TALLYVANE_HOMEPAGE_URL);
}

QString DesktopFileName()
{
    return QStringLiteral(TALLYVANE_APP_ID);
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

CommandLineAnswer AnswerCommandLine(const QStringList &arguments)
{
    CommandLineAnswer answer;
    bool help = false;
    bool version = false;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            version = true;
        } else {
            const QString what = argument.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option")
                                                                       : QStringLiteral("unexpected argument");
            answer.startProgram = false;
            answer.exitCode = 2;
            answer.error
                = QStringLiteral("%1: %2 '%3' (try '%1 --help')\n").arg(QLatin1String(CommandName), what, argument);
            return answer;
        }
    }
    if (help) {
        answer.startProgram = false;
        answer.output
            = QStringLiteral("Usage: %1 [--help | --version]\n"
                             "\n"
                             "%2 %3.\n"
                             "It opens one window; every command is a button or a menu item there.\n"
                             "Its files live in ~/.local/share/%2/.\n"
                             "\n"
                             "  -h, --help     show this help and exit\n"
                             "  -v, --version  show the name and version and exit\n")
                  .arg(QLatin1String(CommandName), ProgramName(), QStringLiteral(TALLYVANE_DESCRIPTION).toLower());
    } else if (version) {
        answer.startProgram = false;
        answer.output = ProgramName() + QLatin1Char(' ') + ProgramVersion() + QLatin1Char('\n');
    }
    return answer;
}

} // namespace tally
