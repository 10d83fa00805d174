#pragma once

#include <QObject>
#include <QString>
#include <QTest>

namespace tally::test {

// The window's child control with this object name; a missing one fails the running test
// with its name instead of crashing it on a null pointer.
template<typename T> T *FindControl(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no control %1").arg(QLatin1String(name))), __FILE__, __LINE__);
    return found;
}

} // namespace tally::test
