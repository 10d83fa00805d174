#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tally::test {

// In CI every tool and the print system must be there: a missing one fails instead of skipping.
inline bool InCi()
{
    return qgetenv("CI") == "true";
}

// Runs one of the PDF tools (pdfinfo, pdftoppm, ...) and gives its standard output; empty
// when the tool is missing or fails to start.
inline QString RunTool(const QString &tool, const QStringList &args)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return QString();
    QProcess process;
    process.start(program, args);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace tally::test
