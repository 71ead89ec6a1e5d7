/*
 * Prepares UTF-16 text for the chat movies. EscapeChatText turns markup characters into entities
 * through repeated ReplaceAllChar passes over the same string, while FormatWide256 walks a format
 * once and appends to a fixed buffer through two small lambdas that share one length counter.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper/chattext.h"

#include <cstdarg>
#include <string>

void ReplaceAllChar(std::u16string& text, char16_t character, std::u16string_view replacement)
{
    size_t at = text.find(character);
    while (at != std::u16string::npos)
    {
        text.replace(at, 1, replacement);
        at = text.find(character, at + replacement.size());
    }
}

void EscapeChatText(std::u16string& text)
{
    // The ampersand goes first because the later replacements contain one: with "<" first, "&lt;"
    // would turn into "&amp;lt;" and show as text.
    ReplaceAllChar(text, u'&', u"&amp;");
    ReplaceAllChar(text, u'<', u"&lt;");
    ReplaceAllChar(text, u'>', u"&gt;");
    ReplaceAllChar(text, u'/', u"&#47;");
}

size_t FormatWide256(char16_t (&buffer)[kWide256], const char16_t* format, ...)
{
    size_t length = 0;
    const auto put = [&](char16_t c)
    {
        // One slot stays free, so length stops at 255 and the terminator written at the end is
        // always in range.
        if (length + 1 < kWide256)
        {
            buffer[length++] = c;
        }
    };
    const auto putText = [&](std::u16string_view text)
    {
        for (const char16_t c : text)
        {
            put(c);
        }
    };
    va_list arguments;
    va_start(arguments, format);
    for (const char16_t* at = format; at != nullptr && *at != u'\0'; ++at)
    {
        if (*at != u'%')
        {
            put(*at);
            continue;
        }
        const char16_t* conversion = at + 1;
        if (*conversion == u'l' && conversion[1] == u's')
        {
            ++conversion;
        }
        switch (*conversion)
        {
            case u's':
                if (const char16_t* text = va_arg(arguments, const char16_t*))
                {
                    putText(text);
                }
                break;
            case u'd':
            case u'i':
            {
                const std::string digits = std::to_string(va_arg(arguments, int));
                putText(std::u16string(digits.begin(), digits.end()));
                break;
            }
            case u'u':
            {
                const std::string digits = std::to_string(va_arg(arguments, unsigned int));
                putText(std::u16string(digits.begin(), digits.end()));
                break;
            }
            case u'c':
                put(static_cast<char16_t>(va_arg(arguments, int)));
                break;
            case u'%':
                put(u'%');
                break;
            default:
                put(u'%');  // not a conversion: the "%" stands as it is
                // Leaves `at` on the "%", so the next pass copies the following character as plain
                // text. "%x" gives "%x" without taking an argument, and a "%" at the end does not
                // step over the terminator.
                continue;
        }
        at = conversion;
    }
    va_end(arguments);
    buffer[length] = u'\0';
    return length;
}
