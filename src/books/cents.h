#pragma once

#include <QString>
#include <QtGlobal>

namespace tally {

// Sums of money are kept in whole cents, so that a balance or a total never drifts by a cent
// from the rows it adds up.

// The amount a money text holds, in cents: "$112.005" → 11201, "12" → 1200. False for a text
// that is no number, or an amount too large to count in cents exactly.
bool ReadCents(const QString &text, qint64 &cents);
// ReadCents of the amounts the program writes ("$112.00", "-5", "0.5": a "$" and a "-" if any,
// up to 15 digits, at most two decimals), read exactly without going through a double; false
// for any other text, which only ReadCents reads.
bool ReadPlainCents(const QString &text, qint64 &cents);
// RoundMoney(value) in cents: the nearest cent, halves away from zero, decided as RoundMoney
// decides. False for no number (inf or nan) or an amount too large to count in cents exactly.
bool RoundMoneyCents(double value, qint64 &cents);
// The money text of an amount in cents, as the invoice writes amounts: 11200 → "$112.00",
// -5 → "$-0.05".
QString CentsText(qint64 cents);
// The same without the "$", as spreadsheets read a number: 11200 → "112.00", -5 → "-0.05".
QString DecimalText(qint64 cents);

} // namespace tally
