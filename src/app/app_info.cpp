/*
 * Supplies the program's identity strings and icon, and turns the command line into an answer for
 * the caller to carry out. AnswerCommandLine() prints nothing and ends nothing itself: texts, exit
 * code and a parsed job all travel back in the CommandLineAnswer. Headless options are looked for
 * first and hand the whole line to ReadHeadlessJob(); only without them are the help and version
 * options read.
 */
#include "app/app_info.h"

#include "app/version.h"

#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace tally {

namespace {

const char *const CommandName = "tallyvane";

QString UsageLine(const QString &mistake)
{
    // Both %1 places get the command name. The two-argument arg() replaces in a single pass, so a
    // percent sign inside the user's own text is not taken for a placeholder.
    return QStringLiteral("%1: %2 (try '%1 --help')\n").arg(QLatin1String(CommandName), mistake);
}

} // namespace

QString DefaultConfigFolder()
{
    // GenericDataLocation has no application name in it, so the program's folder is added here;
    // the closing slash lets a file name be appended directly.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + ProgramName()
        + QLatin1Char('/');
}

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
    // Only the host part of the URL, without scheme or path, so the address shown follows the one
    // that is opened.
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
    // Each size has a file of its own, so 16 loads ":/icons/16.png"; a size added here needs its
    // file among the resources.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

CommandLineAnswer AnswerCommandLine(const QStringList &arguments)
{
    CommandLineAnswer answer;
    // One headless option anywhere on the line is enough, so a --help beside it goes to
    // ReadHeadlessJob() and not to the loop below.
    if (std::any_of(arguments.begin(), arguments.end(), IsHeadlessOption)) {
        answer.startProgram = false;
        QString mistake;
        answer.runJob = ReadHeadlessJob(arguments, answer.job, mistake);
        if (!answer.runJob) {
            answer.exitCode = 2;
            answer.error = UsageLine(mistake);
        }
        return answer;
    }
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
            // The first unknown argument ends the loop and outweighs a --help before it: "--help
            // foo" gives exit code 2 and the one-line mistake, not the help text.
            answer.startProgram = false;
            answer.exitCode = 2;
            answer.error = UsageLine(QStringLiteral("%1 '%2'").arg(what, argument));
            return answer;
        }
    }
    // Help wins over version when both are given, in either order, and the exit code keeps its
    // default of 0.
    if (help) {
        answer.startProgram = false;
        answer.output
            = QStringLiteral("Usage: %1 [--help | --version]\n"
                             "       %1 --report tax --from DATE --to DATE [--basis invoice|payment] --csv FILE\n"
                             "       %1 --receivables [--as-of DATE] --csv FILE\n"
                             "       %1 --export register|xero|quickbooks FILE [--from DATE] [--to DATE]\n"
                             "       %1 --export-pdf NUMBER FILE\n"
                             "\n"
                             "%2 %3.\n"
                             "It opens one window; every command is a button or a menu item there.\n"
                             "The options below --version run a report or an export without a window: they read\n"
                             "the archive, change nothing in it, and write FILE. Dates are written YYYY-MM-DD.\n"
                             "Its files live in ~/.local/share/%2/.\n"
                             "\n"
                             "  -h, --help     show this help and exit\n"
                             "  -v, --version  show the name and version and exit\n"
                             "  --report       write the tax and sales report of a period as CSV\n"
                             "  --basis        count invoices by their date (invoice, the default) or by payments\n"
                             "  --receivables  write who owes what, aged by days overdue, as CSV\n"
                             "  --as-of        the day the receivables are aged on (default: today)\n"
                             "  --export       write a period's invoices for an accountant's program\n"
                             "  --from, --to   the first and the last day of the period (both included)\n"
                             "  --csv          the CSV file to write\n"
                             "  --export-pdf   write one invoice as a PDF file, as Export PDF does\n"
                             "\n"
                             "Exit status: 0 done; 1 a file could not be read or written (the message names it);\n"
                             "2 a mistake on the command line.\n")
                  .arg(QLatin1String(CommandName), ProgramName(), QStringLiteral(TALLYVANE_DESCRIPTION).toLower());
    } else if (version) {
        answer.startProgram = false;
        answer.output = ProgramName() + QLatin1Char(' ') + ProgramVersion() + QLatin1Char('\n');
    }
    // With no arguments nothing above has changed the defaults, so startProgram is still true.
    return answer;
}

} // namespace tally
