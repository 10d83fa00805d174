/*
 * Turns command line arguments into one job and runs it without a window. ReadHeadlessJob fills a
 * HeadlessJob from the arguments and checks it as a whole; RunHeadlessJob then takes the archive's
 * lock and hands the job to the function for its command, which loads from the folder and has one
 * file written. Wrong arguments come back as a phrase in mistake, while failures during a run are
 * thrown and become exit code 1. A new command needs an entry in both tables, a count in
 * OperandsOf and a case in each switch over the command.
 */
#include "app/headless_jobs.h"

#include "books/accountant_export.h"
#include "books/export_settings.h"
#include "books/payment_book.h"
#include "books/receivables.h"
#include "books/receivables_report.h"
#include "books/report_period.h"
#include "books/tax_report.h"
#include "invoice/invoice_copy.h"
#include "invoice/snapshot_builder.h"
#include "printing/pdf_export.h"
#include "printing/qt_printer.h"
#include "storage/archive.h"
#include "storage/archive_lock.h"
#include "storage/durable_file.h"
#include "storage/kept_logo.h"
#include "storage/settings.h"
#include "storage/store_error.h"

#include <QFileInfo>
#include <map>
#include <new>

namespace tally {

namespace {

const QString ArchiveName = QStringLiteral("Projects.json");

// The value options each job takes, besides the one that names it.
const std::map<HeadlessCommand, QStringList> &OptionsOf()
{
    // ReadHeadlessJob looks commands up with at(), which throws for a missing key, so a command
    // without options still needs its empty list, as ExportPdf has.
    static const std::map<HeadlessCommand, QStringList> options {
        {HeadlessCommand::TaxReport, {"--from", "--to", "--basis", "--csv"}},
        {HeadlessCommand::Receivables, {"--as-of", "--csv"}},
        {HeadlessCommand::Export, {"--from", "--to"}},
        {HeadlessCommand::ExportPdf, {}},
    };
    return options;
}

// Writes command only when the argument names a job; otherwise the caller's variable stays as it
// was.
bool CommandOf(const QString &argument, HeadlessCommand &command)
{
    static const std::map<QString, HeadlessCommand> commands {
        {QStringLiteral("--report"), HeadlessCommand::TaxReport},
        {QStringLiteral("--receivables"), HeadlessCommand::Receivables},
        {QStringLiteral("--export"), HeadlessCommand::Export},
        {QStringLiteral("--export-pdf"), HeadlessCommand::ExportPdf},
    };
    const auto found = commands.find(argument);
    if (found == commands.end())
        return false;
    command = found->second;
    return true;
}

// How many plain arguments follow the option that names the job: "--report tax", "--export
// xero FILE", "--export-pdf 12 FILE".
int OperandsOf(HeadlessCommand command)
{
    switch (command) {
    case HeadlessCommand::TaxReport:
        return 1;
    case HeadlessCommand::Receivables:
        return 0;
    case HeadlessCommand::Export:
    case HeadlessCommand::ExportPdf:
        return 2;
    }
    return 0;
}

// Reads operands by position without checking how many there are: the caller must pass exactly
// OperandsOf(job.command) of them.
bool ReadOperands(HeadlessJob &job, const QStringList &operands, QString &mistake)
{
    switch (job.command) {
    case HeadlessCommand::TaxReport:
        if (operands.at(0) != QLatin1String("tax")) {
            mistake = QStringLiteral("unknown report '%1'").arg(operands.at(0));
            return false;
        }
        return true;
    case HeadlessCommand::Receivables:
        return true;
    case HeadlessCommand::Export: {
        static const QStringList formats {"register", "xero", "quickbooks"};
        if (!formats.contains(operands.at(0))) {
            mistake = QStringLiteral("unknown export '%1'").arg(operands.at(0));
            return false;
        }
        // Kept as text here; RunExport turns it into an ExportFormat.
        job.format = operands.at(0);
        job.file = operands.at(1);
        return true;
    }
    case HeadlessCommand::ExportPdf: {
        // toInt clears ok for text such as "12a", and the test against 1 refuses "0" and "-3",
        // which do parse.
        bool ok = false;
        job.number = operands.at(0).toInt(&ok);
        if (!ok || job.number < 1) {
            mistake = QStringLiteral("'%1' is no invoice number").arg(operands.at(0));
            return false;
        }
        job.file = operands.at(1);
        return true;
    }
    }
    return false;
}

// Expects an option that OptionsOf lists for the job, since it doesn't check this itself. What is
// neither --csv nor --basis is read as a date, so a new option with another kind of value must be
// handled before that point.
bool ReadOption(HeadlessJob &job, const QString &option, const QString &value, QString &mistake)
{
    if (option == QLatin1String("--csv")) {
        job.file = value;
        return true;
    }
    if (option == QLatin1String("--basis")) {
        if (value != QLatin1String("invoice") && value != QLatin1String("payment")) {
            mistake = QStringLiteral("--basis takes invoice or payment, not '%1'").arg(value);
            return false;
        }
        job.paymentBasis = value == QLatin1String("payment");
        return true;
    }
    const QDate day = ReadIsoDate(value);
    if (!day.isValid()) {
        mistake = QStringLiteral("%1 takes a date written YYYY-MM-DD, not '%2'").arg(option, value);
        return false;
    }
    // The last branch stands for --as-of, the one date option left.
    if (option == QLatin1String("--from"))
        job.from = day;
    else if (option == QLatin1String("--to"))
        job.to = day;
    else
        job.asOf = day;
    return true;
}

// A file the user named, or the store's error about it, as one line on stderr.
QString FileMessage(const QString &message)
{
    // A message "A\nB" becomes "A: B".
    QString line = message;
    line.replace(QLatin1Char('\n'), QStringLiteral(": "));
    return line;
}

void WriteText(const QString &file, const QString &text)
{
    WriteFileDurably(file, text.toUtf8());
}

void RunTaxReport(const HeadlessJob &job, const QString &folder)
{
    // ReadHeadlessJob lets no tax report through without both dates, so the period is closed here.
    // The report is complete before WriteText is called, so a failed load leaves the user's file
    // alone.
    const TaxReport report = LoadTaxReport(folder + ArchiveName, PaymentsFile(folder), {job.from, job.to},
                                           job.paymentBasis ? ReportBasis::PaymentDate : ReportBasis::InvoiceDate);
    WriteText(job.file, TaxReportCsv(report));
}

void RunReceivables(const HeadlessJob &job, const QString &folder, const QDate &today)
{
    const QDate asOf = job.asOf.isValid() ? job.asOf : today;
    WriteText(job.file, ReceivablesCsv(LoadReceivables(folder + ArchiveName, PaymentsFile(folder), asOf)));
}

void RunExport(const HeadlessJob &job, const QString &folder, const QDate &today, QString &notes)
{
    // ReadOperands has already limited the text to the three known formats.
    ExportFormat format = ExportFormat::Register;
    ReadExportFormat(job.format, format);
    const QString settingsFile = ExportSettingsFile(folder);
    const ExportSettings settings = OnFile(settingsFile, [&] { return LoadExportSettings(settingsFile); });
    // Guards the at() below, which would throw for a format with no stored mapping; such a format
    // is exported with an empty mapping instead.
    const bool remembered = settings.has(format);
    const ExportMapping mapping = remembered ? settings.mappings.at(format) : ExportMapping();
    // Without a period, every invoice with a readable date.
    const ReportPeriod period {job.from.isValid() ? job.from : QDate(1, 1, 1),
                               job.to.isValid() ? job.to : QDate(9999, 12, 31)};
    // Unlike the other jobs, the export is given the file name and writes the file itself. The
    // notes are added afterwards from its summary, so an export that throws adds none.
    const ExportSummary summary
        = WriteAccountantExport(format, folder + ArchiveName, PaymentsFile(folder), period, mapping, job.file, today);
    // Told only while no mapping is stored for the format. Once there is one, tax names it doesn't
    // cover raise no note, and the register never does.
    if (format != ExportFormat::Register && !remembered && !summary.unmappedTaxNames.isEmpty()) {
        notes += QStringLiteral("No tax codes are set for %1 yet (Reports > Export for Accountant… sets them): "
                                "the tax names stand as they are: %2.\n")
                     .arg(ExportFormatText(format), summary.unmappedTaxNames.join(QStringLiteral(", ")));
    }
    if (summary.noReadableDate > 0) {
        notes += QStringLiteral("%1 invoice(s) without a readable date were left out: mend their Date box.\n")
                     .arg(summary.noReadableDate);
    }
}

void RunExportPdf(const HeadlessJob &job, const QString &folder)
{
    // The form is filled in layers: the last window state first, then the wanted number, then that
    // number's invoice from the archive. The number must be set after the restore, which works on
    // the same form, and before LoadInvoice, which gets no other word of which invoice to read.
    InvoiceCopy form;
    PrinterFont font;
    QString printerName;
    const QString settingsFile = folder + QStringLiteral("Settings.json");
    OnFile(settingsFile, [&] { return RestoreLastState(folder, form, font, printerName); });
    form.setInvoiceNumber(job.number);
    const QString archive = folder + ArchiveName;
    if (!OnFile(archive, [&] { return LoadInvoice(archive, form); }))
        throw StoreError(QStringLiteral("Invoice %1 is not in \"%2\".").arg(job.number).arg(archive));

    SnapshotHooks hooks;
    QString errors;
    // Nobody is there to answer, so every question gets No, and an error text is kept for the
    // exception below instead of being shown. The lambdas hold references to errors and folder, so
    // the hooks must not outlive this function.
    hooks.ask = [](const QString &) { return Answer::No; };
    hooks.recalculate = [] {};
    hooks.showErrors = [&errors](const QString &text) { errors = text; };
    hooks.keptLogo = [&folder] { return LoadKeptLogo(folder); };
    TInvoiceDate snapshot;
    bool edited = false;
    if (!BuildInvoiceSnapshot(snapshot, form, edited, font.name, font.size, hooks)) {
        QString lines = errors;
        // Joins the lines while they still end in "\r\n": FileMessage later replaces just the "\n"
        // and would leave the "\r" in the message. "A\r\nB" becomes "A; B".
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("; "));
        throw StoreError(QStringLiteral("Invoice %1 cannot be printed: %2").arg(job.number).arg(lines));
    }
    // The paper of the printer the window would have selected, as its Export PDF uses.
    QtPrinterService printer;
    // A stored printer that is no longer installed is passed over, and the paper then comes from
    // whatever printer the service starts with.
    if (!printerName.isEmpty() && printer.installedPrinters().contains(printerName))
        printer.selectPrinter(printerName);
    // The PDF is rendered before the write begins, so a rendering that throws leaves an existing
    // file as it was.
    WriteFileDurably(job.file, RenderInvoicePdf(snapshot, ExportPaper(printer)));
}

} // namespace

bool IsHeadlessOption(const QString &argument)
{
    // Only the return value counts; command is a place for CommandOf to write to.
    HeadlessCommand command;
    return CommandOf(argument, command);
}

bool ReadHeadlessJob(const QStringList &arguments, HeadlessJob &job, QString &mistake)
{
    // Starts from the defaults, so nothing of an earlier job stays. After a mistake the job may be
    // half filled and must not be run.
    job = HeadlessJob();
    bool named = false;
    QStringList seen;
    // The job's own option must come first, and i skips what each option uses up. In "--export
    // xero out.csv --from 2024-01-01" the job at 0 takes two operands and moves i to 2, the next
    // round reads --from at 3, and its date is taken from 4.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        HeadlessCommand command;
        if (CommandOf(argument, command)) {
            if (named) {
                mistake = QStringLiteral("one of --report, --receivables, --export and --export-pdf at a time");
                return false;
            }
            named = true;
            job.command = command;
            const int count = OperandsOf(command);
            // For "--export xero" one argument is left where two are needed, so it stops here
            // before the operands are read.
            if (arguments.size() - 1 - i < count) {
                mistake = QStringLiteral("%1 needs %2")
                              .arg(argument, count == 1 ? QStringLiteral("a value") : QStringLiteral("two values"));
                return false;
            }
            if (!ReadOperands(job, arguments.mid(i + 1, count), mistake))
                return false;
            i += count;
            continue;
        }
        if (!named) {
            mistake = QStringLiteral("unknown option '%1'").arg(argument);
            return false;
        }
        // Options belong to a job: --csv is fine after --report but unknown after --export, which
        // takes its file as an operand.
        if (!OptionsOf().at(job.command).contains(argument)) {
            mistake = QStringLiteral("%1 '%2'").arg(argument.startsWith(QLatin1Char('-'))
                                                        ? QStringLiteral("unknown option")
                                                        : QStringLiteral("unexpected argument"),
                                                    argument);
            return false;
        }
        if (seen.contains(argument)) {
            mistake = QStringLiteral("%1 given twice").arg(argument);
            return false;
        }
        seen << argument;
        if (i + 1 >= arguments.size()) {
            mistake = QStringLiteral("%1 needs a value").arg(argument);
            return false;
        }
        if (!ReadOption(job, argument, arguments.at(++i), mistake))
            return false;
    }
    // Checks that need the whole job wait until here, as the options may come in any order. An
    // empty argument list ends here too, because a fresh job is a TaxReport without dates.
    if (job.command == HeadlessCommand::TaxReport && (!job.from.isValid() || !job.to.isValid())) {
        mistake = QStringLiteral("--report needs --from and --to");
        return false;
    }
    if ((job.command == HeadlessCommand::TaxReport || job.command == HeadlessCommand::Receivables)
        && job.file.isEmpty()) {
        mistake = QStringLiteral("--csv FILE is missing");
        return false;
    }
    // Equal days pass and make a period of one day; an open end is not compared.
    if (job.from.isValid() && job.to.isValid() && job.from > job.to) {
        mistake = QStringLiteral("--from is after --to");
        return false;
    }
    return true;
}

int RunHeadlessJob(const HeadlessJob &job, const QString &configFolder, const QDate &today, QString &notes,
                   QString &error)
{
    // Exceptions other than the two kinds caught below pass on to the caller.
    try {
        const QString archive = configFolder + ArchiveName;
        // Tested before the lock is asked for, so a missing archive is reported at once, without
        // waiting for another copy.
        if (!QFileInfo(archive).isFile())
            throw StoreError(QStringLiteral("Unable to open file \"%1\"").arg(archive));
        // Another copy of the program may be saving: read what it has written, not half of it.
        ArchiveLock lock(configFolder);
        // No callback is passed, as there is no user to ask about trying again: a lock that is not
        // obtained ends the job. The lock object stays in scope until the job has written its
        // file.
        if (!lock.acquire(nullptr, 10000)) {
            throw StoreError(
                QStringLiteral("\"%1\" is in use by another copy of the program; try again.").arg(lock.lockFilePath()));
        }
        switch (job.command) {
        case HeadlessCommand::TaxReport:
            RunTaxReport(job, configFolder);
            break;
        case HeadlessCommand::Receivables:
            RunReceivables(job, configFolder, today);
            break;
        case HeadlessCommand::Export:
            RunExport(job, configFolder, today, notes);
            break;
        case HeadlessCommand::ExportPdf:
            RunExportPdf(job, configFolder);
            break;
        }
        return 0;
    } catch (const UserError &failure) {
        error = FileMessage(failure.message());
    } catch (const std::bad_alloc &) {
        error = QStringLiteral("Out of memory.");
    }
    return 1;
}

} // namespace tally
