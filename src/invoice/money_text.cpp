#include "invoice/money_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

namespace tally {

namespace {

// A finite double as a person reads it: at most 15 significant digits.
// value = (negative ? -1 : 1) × 0.d1d2d3… × 10^pointPos, digits without trailing zeros.
// 1.005 → {"1005", pointPos 1}; 0.125 → {"125", 0}; 0.0042 → {"42", -2}.
struct Decimal
{
    bool negative = false;
    std::string digits; // empty for zero
    int pointPos = 0;
};

// The digits of std::to_chars in scientific form ("-1.005e+00"), without trailing zeros.
Decimal FromScientific(const char *begin, const char *end)
{
    Decimal d;
    std::string s(begin, end);
    d.negative = s[0] == '-';
    if (d.negative)
        s.erase(0, 1);
    const size_t e = s.find('e');
    const int exponent = std::stoi(s.substr(e + 1));
    for (size_t i = 0; i < e; ++i) {
        if (s[i] != '.')
            d.digits.push_back(s[i]);
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    d.pointPos = exponent + 1;
    if (d.digits.empty())
        d.pointPos = 0;
    return d;
}

constexpr int ReadableDigits = 15;

Decimal ToDecimal15(double value)
{
    if (value == 0.0)
        return {};
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, ReadableDigits - 1);
    return FromScientific(buf, res.ptr);
}

// The shortest decimal that reads back as the same double: every digit the double holds,
// none of the noise beyond. 12345678901234.56 → {"1234567890123456", pointPos 14}.
Decimal ToShortestDecimal(double value)
{
    if (value == 0.0)
        return {};
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return FromScientific(buf, res.ptr);
}

// Rounds to `places` decimals, halves away from zero, on the decimal digits.
Decimal RoundDecimal(Decimal d, int places)
{
    const int keep = d.pointPos + places; // digits that stay
    if (keep >= static_cast<int>(d.digits.size()))
        return d;
    if (keep < 0) {
        d.digits.clear();
        d.pointPos = 0;
        return d;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
            d.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.pointPos;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.pointPos = 0;
    return d;
}

// Cents, halves away from zero. Whether the rest is a half is decided on the 15-digit form,
// as a person reads the number (1.005 → 1.01, 1.005 × 3 = 3.0149999999999997 → 3.02), as
// long as the digit that decides lies within those 15 digits, that is below 10^12. From
// there on the 15-digit form has already rounded at or above the cents and lost digits the
// double holds (12345678901234.56 would read 12345678901234.6, and 1234567890123.125 a tie
// rounded to even), so the shortest form of the double decides: 12345678901234.56 stays.
Decimal RoundToCents(double value)
{
    constexpr int places = 2;
    const Decimal readable = ToDecimal15(value);
    if (readable.pointPos + places < ReadableDigits)
        return RoundDecimal(readable, places);
    return RoundDecimal(ToShortestDecimal(value), places);
}

// Fixed-point text with exactly `places` decimals (places 0: no point). Zero has no sign.
std::string FixedText(const Decimal &d, int places)
{
    std::string intPart;
    std::string fracPart;
    const int n = static_cast<int>(d.digits.size());
    for (int i = 0; i < d.pointPos; ++i)
        intPart.push_back(i < n ? d.digits[static_cast<size_t>(i)] : '0');
    if (intPart.empty())
        intPart = "0";
    for (int i = 0; i < places; ++i) {
        const int at = d.pointPos + i;
        fracPart.push_back(at >= 0 && at < n ? d.digits[static_cast<size_t>(at)] : '0');
    }
    std::string out = (d.negative && !d.digits.empty()) ? "-" : "";
    out += intPart;
    if (places > 0)
        out += "." + fracPart;
    return out;
}

double ParseAscii(const std::string &s)
{
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ');
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

bool ReadNumber(const QString &text, double &number)
{
    number = 0;
    const int n = text.size();
    int i = 0;
    while (i < n && IsBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    std::string intDigits;
    std::string fracDigits;
    bool point = false;
    while (i < n && IsDigit(text.at(i)))
        intDigits.push_back(static_cast<char>(text.at(i++).unicode()));
    if (i < n && text.at(i) == QLatin1Char('.')) {
        point = true;
        ++i;
        while (i < n && IsDigit(text.at(i)))
            fracDigits.push_back(static_cast<char>(text.at(i++).unicode()));
    }
    if (intDigits.empty() && fracDigits.empty() && !point)
        return false; // empty text, a lone sign, or no number at all
    long long exponent = 0;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            expNegative = text.at(i) == QLatin1Char('-');
            ++i;
        }
        if (i >= n || !IsDigit(text.at(i)))
            return false;
        while (i < n && IsDigit(text.at(i))) {
            // Saturate: anything this large is out of range either way.
            if (exponent < 100000000)
                exponent = exponent * 10 + (text.at(i).unicode() - '0');
            ++i;
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        return false; // anything after the number, a trailing blank included

    // Where the first significant digit stands decides overflow before any conversion.
    const size_t firstInt = intDigits.find_first_not_of('0');
    const size_t firstFrac = fracDigits.find_first_not_of('0');
    if (firstInt == std::string::npos && firstFrac == std::string::npos) {
        number = negative ? -0.0 : 0.0;
        return true;
    }
    const long long magnitude = (firstInt != std::string::npos)
        ? static_cast<long long>(intDigits.size() - firstInt) + exponent
        : -static_cast<long long>(firstFrac) + exponent;
    if (magnitude > 310)
        return false; // beyond the largest double: not a number anyone can use
    if (magnitude < -330)
        return true; // below the smallest double: zero

    std::string canonical = negative ? "-" : "";
    canonical += intDigits.empty() ? "0" : intDigits;
    canonical += "." + (fracDigits.empty() ? std::string("0") : fracDigits);
    canonical += "e" + std::to_string(exponent);
    double value = 0;
    const auto res = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        if (magnitude > 0)
            return false;
        return true; // underflow reads as zero
    }
    if (res.ec != std::errc() || !std::isfinite(value))
        return false;
    number = value;
    return true;
}

double RoundMoney(double value)
{
    if (!std::isfinite(value))
        return value;
    return ParseAscii(FixedText(RoundToCents(value), 2));
}

QString MoneyText(double value)
{
    // A sum or product too large for a double: say so instead of printing "inf".
    if (!std::isfinite(value))
        return OverflowText;
    return QLatin1Char('$') + QString::fromStdString(FixedText(RoundToCents(value), 2));
}

QString QuantityText(double value)
{
    if (!std::isfinite(value))
        return OverflowText;
    const Decimal d = ToDecimal15(value);
    if (d.digits.empty())
        return QStringLiteral("0");
    const int exponent = d.pointPos - 1;
    std::string out = d.negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        // General format falls back to scientific notation for very large or tiny values.
        out += d.digits[0];
        if (d.digits.size() > 1)
            out += "." + d.digits.substr(1);
        out += "E" + std::to_string(exponent);
        return QString::fromStdString(out);
    }
    const int places = qMax(0, static_cast<int>(d.digits.size()) - d.pointPos);
    return QString::fromStdString(FixedText(d, places));
}

QString StripDollar(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('$'));
    return out;
}

QString EnsureDollar(const QString &text)
{
    // The calculation's word for a sum too large to hold is not an amount.
    if (text.contains(QLatin1Char('$')) || text == OverflowText)
        return text;
    return QLatin1Char('$') + text;
}

QString FormatMoneyText(const QString &text)
{
    double number = 0;
    if (ReadNumber(StripDollar(text), number))
        return MoneyText(number);
    return text;
}

void AppendLine(QString &errorText, const QString &line)
{
    errorText += line;
    errorText += QStringLiteral("\r\n");
}

} // namespace tally
