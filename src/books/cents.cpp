#include "books/cents.h"

#include "invoice/money_text.h"

#include <cmath>

namespace tally {

bool ReadCents(const QString &text, qint64 &cents)
{
    double amount = 0;
    cents = 0;
    if (!ReadNumber(StripDollar(text).trimmed(), amount))
        return false;
    // Beyond 2^53 cents a double no longer holds every cent.
    const double rounded = RoundMoney(amount) * 100.0;
    if (!std::isfinite(rounded) || std::fabs(rounded) > 9007199254740992.0)
        return false;
    cents = static_cast<qint64>(std::llround(rounded));
    return true;
}

QString CentsText(qint64 cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("$%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace tally
