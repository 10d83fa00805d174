#include "support/peak_memory.h"

#include <QFile>

namespace tally::test {

namespace {

// A "Name:   1234 kB" line of the process's status file, in kB; -1 when missing.
qint64 StatusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

qint64 PeakResidentKb()
{
    return StatusKb("VmHWM:");
}

qint64 ResidentKb()
{
    return StatusKb("VmRSS:");
}

bool ResetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace tally::test
