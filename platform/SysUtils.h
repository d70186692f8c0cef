#pragma once

#include <QString>

#include <string>

namespace Platform {

// text as a whole number: leading spaces, an optional "+" or "-", then one or
// more digits "0"-"9" and nothing after them, within the 32-bit signed range.
// Throws EConvertError "'<text>' is not a valid integer value" otherwise.
int StrToInt(const QString& text);

// text as single-byte text, one byte per character: characters up to U+00FF
// keep their code, any other becomes "?". So a length in bytes is a length in
// characters.
std::string ToAnsi(const QString& text);

// The reverse of ToAnsi: each byte is the character of the same code.
QString FromAnsi(const std::string& text);

} // namespace Platform
