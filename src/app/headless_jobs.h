#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace tally {

// What the program can do from the command line without a window: the reports and exports of
// the Reports menu, the receivables list and one invoice's PDF. Each runs the window's own code,
// reads the archive under its lock and writes one file.
enum class HeadlessCommand { TaxReport, Receivables, Export, ExportPdf };

struct HeadlessJob
{
    HeadlessCommand command = HeadlessCommand::TaxReport;
    QDate from, to; // the period; invalid ends are open
    QDate asOf; // the receivables' day; invalid for today
    bool paymentBasis = false;
    QString format; // "register", "xero" or "quickbooks"
    int number = 0; // the invoice of --export-pdf
    QString file; // what the job writes
};

// Whether the argument starts a job rather than the window.
bool IsHeadlessOption(const QString &argument);

// Reads a job's arguments. On a mistake (an unknown or repeated option, a missing value, a
// date that is not YYYY-MM-DD) returns false with what is wrong in one short phrase.
bool ReadHeadlessJob(const QStringList &arguments, HeadlessJob &job, QString &mistake);

// Runs the job in configFolder (which ends with "/"). Returns the exit code: 0 when the file
// was written, 1 when a file could not be read or written (error then names it). Notes the user
// should see (tax names standing for tax codes, invoices left out) go to notes.
int RunHeadlessJob(const HeadlessJob &job, const QString &configFolder, const QDate &today, QString &notes,
                   QString &error);

} // namespace tally
