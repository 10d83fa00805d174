#pragma once

#include <QString>
#include <QStringList>

namespace tally {

// One line of a CSV file as spreadsheets and accounting programs read it: fields joined by ",",
// a field holding a comma, a quote or a line break quoted with its quotes doubled, and the line
// ended by CR LF.
QString CsvLine(const QStringList &fields);

} // namespace tally
