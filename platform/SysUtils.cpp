#include "SysUtils.h"

#include "Exceptions.h"

#include <QList>

#include <cstdint>

namespace Platform {

int StrToInt(const QString& text)
{
    const auto fail
        = [&text]() -> int { throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text)); };

    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == n)
        return fail();

    // One past the largest magnitude, so that -2147483648 fits.
    const std::int64_t limit = negative ? std::int64_t {INT32_MAX} + 1 : INT32_MAX;
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return fail();
        value = value * 10 + (c - u'0');
        if (value > limit)
            return fail();
    }
    return static_cast<int>(negative ? -value : value);
}

std::string ToAnsi(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t c : text.toUcs4())
        out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

QString FromAnsi(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace Platform
