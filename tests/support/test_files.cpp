/*
 * Reads and writes whole files as raw bytes, without line-ending translation, and converts line
 * feeds for comparisons.
 */
#include "support/test_files.h"

#include <QFile>

namespace tally::test {

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray crlf(const QByteArray &text)
{
    QByteArray lines = text;
    // Input must hold bare "\n" only: an existing "\r\n" would become "\r\r\n".
    lines.replace("\n", "\r\n");
    return lines;
}

} // namespace tally::test
