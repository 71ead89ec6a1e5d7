#include "game/game/src/frontend/scaleformfrontend/fehelper/chattext.h"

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
    ReplaceAllChar(text, u'&', u"&amp;");
    ReplaceAllChar(text, u'<', u"&lt;");
    ReplaceAllChar(text, u'>', u"&gt;");
    ReplaceAllChar(text, u'/', u"&#47;");
}
