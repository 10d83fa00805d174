/*
 * Converts money texts to whole cents and back. ReadCents tries ReadPlainCents first, which works
 * in integers, and falls back to a double for other texts; CentsText is DecimalText with a "$" in
 * front.
 */
#include "books/cents.h"

#include "invoice/money_text.h"

#include <cmath>

namespace tally {

namespace {

// "$112.00", "-5", "0.5": the amounts the program writes, read exactly as whole cents without
// going through a double. False for anything else, which the general reading takes.
bool ReadPlainCents(const QString &text, qint64 &cents)
{
    qsizetype i = text.startsWith(u'$') ? 1 : 0;
    const bool negative = i < text.size() && text.at(i) == u'-';
    if (negative)
        ++i;
    qint64 whole = 0;
    int digits = 0;
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i, ++digits) {
        // Fifteen digits times 100 stay well inside qint64; a sixteenth leaves the text to the
        // general reading.
        if (digits == 15)
            return false;
        whole = whole * 10 + (text.at(i).unicode() - '0');
    }
    if (digits == 0)
        return false;
    int fraction = 0;
    int places = 0;
    if (i < text.size() && text.at(i) == u'.') {
        for (++i; i < text.size() && places < 2 && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9';
             ++i, ++places)
            fraction = fraction * 10 + (text.at(i).unicode() - '0');
        if (places == 1)
            fraction *= 10;
    }
    // A third decimal, as in "112.005", is left over here and sends the text to the general
    // reading, which rounds.
    if (i != text.size())
        return false;
    cents = (negative ? -1 : 1) * (whole * 100 + fraction);
    return true;
}

} // namespace

bool ReadCents(const QString &text, qint64 &cents)
{
    if (ReadPlainCents(text, cents))
        return true;
    double amount = 0;
    cents = 0;
    if (!ReadNumber(StripDollar(text).trimmed(), amount))
        return false;
    // Beyond 2^53 cents a double no longer holds every cent.
    const double rounded = RoundMoney(amount) * 100.0;
    if (!std::isfinite(rounded) || std::fabs(rounded) > 9007199254740992.0)
        return false;
    // The product can miss the whole number slightly, as 1.15 * 100.0 gives 114.99999999999999, so
    // it is rounded, not cut.
    cents = static_cast<qint64>(std::llround(rounded));
    return true;
}

QString CentsText(qint64 cents)
{
    return QLatin1Char('$') + DecimalText(cents);
}

QString DecimalText(qint64 cents)
{
    // The sign is written apart because -5 / 100 is 0 and would lose it: -5 gives "-", 0 and "05".
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace tally
