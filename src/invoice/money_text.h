#pragma once

#include <QString>

namespace tally {

// What MoneyText and QuantityText give for a number too large to hold (inf or nan).
inline const QString OverflowText = QStringLiteral("Overflow");

// Reads a decimal number: optional leading blanks, optional sign, digits with at most one
// ".", optional exponent, nothing after. "12.5" → 12.5, ".5" → 0.5, "." → 0, "7 " fails,
// "1,000" fails, "1e999" fails (overflow). On failure number is 0.
bool ReadNumber(const QString &text, double &number);
// The nearest hundredth, halves away from zero, decided on the number's 15-digit decimal
// form: 0.125 → 0.13, 1.005 → 1.01, 2.004 → 2.00. That form never drops digits the double
// holds: 12345678901234.56 → 12345678901234.56.
double RoundMoney(double value);
// "$" and the amount with two decimals, no grouping: 1234.5 → "$1234.50", -5 → "$-5.00".
QString MoneyText(double value);
// Up to 15 significant digits without trailing zeros: 2.5 → "2.5", 1/3 → "0.333333333333333".
QString QuantityText(double value);
// Every "$" removed: "$1$2" → "12".
QString StripDollar(const QString &text);
// The text if it holds a "$", else "$" + text: "5.00" → "$5.00", "5$" → "5$", "" → "$".
// OverflowText stays as it is: "Overflow" → "Overflow".
QString EnsureDollar(const QString &text);
// The money text of the number the text holds after removing "$"; otherwise the text unchanged.
QString FormatMoneyText(const QString &text);
// Appends line + CR LF.
void AppendLine(QString &errorText, const QString &line);

} // namespace tally
