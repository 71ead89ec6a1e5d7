#include "shared/assist/stringformat.h"

#include <cstdarg>

#include "engine/base/utf.h"
#include "engine/debug/format.h"

namespace ast
{
size_t FormatToBuffer32(char (&buffer)[32], const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const size_t written = db::VFormatTo(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    return written;
}

size_t FormatToBuffer128(char (&buffer)[128], const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const size_t written = db::VFormatTo(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    return written;
}

size_t FormatToBuffer256(char (&buffer)[256], const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const size_t written = db::VFormatTo(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    return written;
}

size_t FormatToPathBuffer(char (&buffer)[260], const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const size_t written = db::VFormatTo(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    return written;
}

size_t FormatString512(char (&buffer)[512], const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const size_t written = db::VFormatTo(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    return written;
}

size_t FormatToBuffer(char* buffer, size_t size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const size_t written = db::VFormatTo(buffer, size, fmt, args);
    va_end(args);
    return written;
}

size_t FormatToBufferSized(char* buffer, size_t size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const size_t written = db::VFormatTo(buffer, size, fmt, args);
    va_end(args);
    return written;
}

size_t StringFormat(std::string& text, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    text = db::VFormat(fmt, args);
    va_end(args);
    return text.size();
}

size_t StringAppendFormat(std::string& text, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string formatted = db::VFormat(fmt, args);
    va_end(args);
    text += formatted;
    return formatted.size();
}

void FormatHexPairW(std::u16string& text, uint32_t lowWord, uint32_t highWord)
{
    char buffer[24];
    db::FormatTo(buffer, sizeof(buffer), "[%08x:%08x]", highWord, lowWord);
    text = base::Utf8ToUtf16(buffer);
}
}  // namespace ast
