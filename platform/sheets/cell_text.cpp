// The texts cells show, date formats and Excel's day numbers.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/bytes/byte_reader.h"
#include "platform/sheets/readers.h"

namespace sheets {

namespace {

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day falls at the end of its year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to get the floor.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months from March run in a 153-day pattern of five: April, index 1, starts at (153 + 2) / 5
    // = day 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years always hold 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before dividing by 365. Day 1460, the leap day closing the fourth
    // year, gives 1459 / 365 = 3 and not 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Day 0 of OLE dates, which is -25569 when counted from 1970-01-01.
const int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);

}  // namespace

// Writes the date to the nearest second; on false `out` is left as it was.
bool FormatOleDate(double oleDate, std::string& out) {
    if (!std::isfinite(oleDate)) return false;
    // 0001-01-01 and the end of 9999-12-31.
    const double lowest = static_cast<double>(DaysFromCivil(1, 1, 1) - kOleEpoch);
    const double highest = static_cast<double>(DaysFromCivil(10000, 1, 1) - kOleEpoch);
    // Tested before the conversion to seconds, so that the rounded product is sure to fit 64 bits.
    if (oleDate < lowest || oleDate >= highest) return false;
    int64_t seconds = std::llround(oleDate * 86400.0);
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // The remainder takes the sign of the dividend; here it is brought into 0..86399, so -1 second
    // becomes 23:59:59 of the day before.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(days + kOleEpoch, y, m, d);
    // Rounding can carry the last half second of 9999 into year 10000, which four digits cannot
    // hold.
    if (y > 9999) return false;
    // "%Y-%m-%d %H:%M:%S", written by hand: a sheet may hold a date in every row.
    char buf[19];
    // Fills the field from its last digit backwards, padding with zeros; v must not be negative.
    auto put = [&buf](int at, int width, int64_t v) {
        for (int i = width - 1; i >= 0; --i, v /= 10) buf[at + i] = static_cast<char>('0' + v % 10);
    };
    put(0, 4, y);
    buf[4] = '-';
    put(5, 2, m);
    buf[7] = '-';
    put(8, 2, d);
    buf[10] = ' ';
    put(11, 2, rest / 3600);
    buf[13] = ':';
    put(14, 2, rest / 60 % 60);
    buf[16] = ':';
    put(17, 2, rest % 60);
    out.assign(buf, sizeof buf);
    return true;
}

bool OleDateOfIso(std::string_view t, double& ole) {
    const bytes::ByteReader text(t);
    // The n-digit decimal number at `at`; false when those bytes are not all digits.
    auto digits = [&](size_t at, size_t n, int& out) {
        bytes::ByteReader r = text.At(at, n);
        if (!r.ok()) return false;
        out = 0;
        while (!r.empty()) {
            const uint8_t d = r.U8();
            if (d < '0' || d > '9') return false;
            out = out * 10 + (d - '0');
        }
        return true;
    };
    auto is = [&](size_t at, char c) { return text.At(at, 1).U8() == static_cast<uint8_t>(c); };
    int y, m, d, hh = 0, mm = 0, ss = 0;
    if (!digits(0, 4, y) || !is(4, '-') || !digits(5, 2, m) || !is(7, '-') || !digits(8, 2, d) ||
        m < 1 || m > 12 || d < 1 || d > 31) {
        return false;
    }
    double fraction = 0;
    int h, mi, se;
    if ((is(10, 'T') || is(10, ' ')) && digits(11, 2, h) && is(13, ':') && digits(14, 2, mi) &&
        is(16, ':') && digits(17, 2, se)) {
        hh = h;
        mm = mi;
        ss = se;
        // Fractions of a second, to the nanosecond.
        bytes::ByteReader f = is(19, '.') ? text.From(20) : bytes::ByteReader();
        double scale = 0.1;
        for (int i = 0; i < 9 && f.Has(1); ++i, scale /= 10) {
            const uint8_t digit = f.U8();
            if (digit < '0' || digit > '9') break;
            fraction += (digit - '0') * scale;
        }
    }
    ole = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) -
                              kOleEpoch) +
          (hh * 3600 + mm * 60 + ss + fraction) / 86400.0;
    return true;
}

// Day 0 of the 1904 system is 1904-01-01, OLE day 1462. In the 1900 system serial 59 becomes 60,
// 1900-02-28, while 61 is already 1900-03-01. Serials below 1 pass unchanged, so a bare time of
// day keeps its value.
double OleDateOfSerial(double serial, bool date1904) {
    if (date1904) return serial + 1462.0;
    // Excel counts a 1900-02-29 (serial 60); before it its days are one later than OLE's.
    return serial < 60.0 && serial >= 1.0 ? serial + 1.0 : serial;
}

namespace {

// "%.8f" in the C locale. Zero has no sign: a negative zero (as some writers store a 0) and a
// tiny negative number shown as 0.00000000 read as 0, as in the spreadsheet.
std::string Fixed8(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 8);
    if (r.ec != std::errc()) return std::string();
    std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string_view::npos)
        text.remove_prefix(1);
    return std::string(text);
}

}  // namespace

std::string TextOf(const Value& value) {
    switch (value.type) {
    case ValueType::Empty:
    case ValueType::Error:
        return std::string();
    case ValueType::Text:
        return std::string(value.text);
    case ValueType::Number:
        return std::isfinite(value.number) ? Fixed8(value.number) : std::string();
    case ValueType::Date: {
        std::string text;
        if (FormatOleDate(value.number, text)) return text;
        // A finite number outside the years 1 to 9999 is shown as a plain number instead.
        return std::isfinite(value.number) ? Fixed8(value.number) : std::string();
    }
    case ValueType::Boolean:
        return value.number != 0.0 ? "TRUE" : "FALSE";
    }
    return std::string();
}

bool IsDateFormat(int id, std::optional<std::string_view> defined) {
    if (!defined) {
        return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
               (id >= 50 && id <= 58);
    }
    bytes::ByteReader code(*defined);
    // The bytes up to the next `close`, which is taken too; false (and nothing taken) when
    // there is none.
    auto upTo = [&code](char close, std::string_view& inside) {
        const size_t length = code.RestText().find(close);
        if (length == std::string_view::npos) return false;
        inside = code.Sub(length).RestText();
        code.Skip(1);
        return true;
    };
    auto lower = [](uint8_t c) { return static_cast<char>(std::tolower(c)); };
    while (!code.empty()) {
        const char c = static_cast<char>(code.U8());
        std::string_view inside;
        if (c == '"') {
            if (!upTo('"', inside)) return false;  // quoted text
        } else if (c == '\\' || c == '_' || c == '*') {
            code.Skip(1);  // an escaped character, a space of its width, a fill character
        } else if (c == '[') {
            if (!upTo(']', inside)) return false;
            // Elapsed time ([h], [mm], [ss]) is a time; colours, conditions and locales are not.
            if (!inside.empty() &&
                inside.find_first_not_of(inside.front()) == std::string_view::npos) {
                const char e = lower(static_cast<uint8_t>(inside.front()));
                if (e == 'h' || e == 'm' || e == 's') return true;
            }
        } else {
            const char l = lower(static_cast<uint8_t>(c));
            if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') return true;
            // "General" and "A/P" hold none of these letters; "e" (era years) only in CJK codes
            // that also hold y or m.
        }
    }
    return false;
}

}  // namespace sheets
