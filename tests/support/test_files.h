#pragma once

#include <QByteArray>
#include <QString>

namespace tally::test {

// The whole content of a file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString &path);

// Replaces the content of a file; false when it cannot be written whole.
bool WriteFileBytes(const QString &path, const QByteArray &bytes);

// Lines as the program writes them: every "\n" becomes CR LF, and none is added after the last.
QByteArray crlf(const QByteArray &text);

} // namespace tally::test
