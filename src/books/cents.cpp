#include "books/cents.h"

#include "invoice/money_text.h"

#include <cmath>

namespace tally {

namespace {

// RoundMoney(value) for most values, without its texts; false where RoundMoney has to decide.
// Below 10^11 RoundMoney rounds the value's 15-digit decimal form, which lies within
// 5e-15 × |value| of the value; value × 100 in a double lies within 1.2e-16 × its size of the
// exact product. Farther than 1e-14 × its size from a half cent, the form, the value and the
// double all round to the same cent.
bool QuickRoundMoney(double value, double &rounded)
{
    const double hundredths = std::fabs(value * 100);
    if (!(hundredths < 1e13))
        return false;
    const auto whole = static_cast<qint64>(hundredths);
    const double beyond = hundredths - static_cast<double>(whole);
    if (std::fabs(beyond - 0.5) <= hundredths * 1e-14)
        return false;
    const auto cents = static_cast<double>(beyond > 0.5 ? whole + 1 : whole);
    // As RoundMoney reads its text back: the double nearest the cents over 100, which the
    // division of two exact numbers gives.
    rounded = (value < 0 ? -cents : cents) / 100;
    return true;
}

} // namespace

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

bool ReadCents(const QString &text, qint64 &cents)
{
    if (ReadPlainCents(text, cents))
        return true;
    double amount = 0;
    cents = 0;
    return ReadNumber(StripDollar(text).trimmed(), amount) && RoundMoneyCents(amount, cents);
}

bool RoundMoneyCents(double value, qint64 &cents)
{
    double rounded = 0;
    if (!QuickRoundMoney(value, rounded))
        rounded = RoundMoney(value);
    // Beyond 2^53 cents a double no longer holds every cent.
    const double scaled = rounded * 100.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9007199254740992.0)
        return false;
    cents = static_cast<qint64>(std::llround(scaled));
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
