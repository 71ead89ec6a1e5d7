// The chat movies' escaping and the chat lobby's saved channel list.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/fehelper/chattext.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/joinedchatlobby.h"

namespace
{
// Splits each UTF-16 unit into its low byte and then its high byte, so the result is little-endian
// on every host: u"A" gives 0x41, 0x00. No terminator is added; a case that wants one puts it in
// the text.
std::vector<uint8_t> Utf16Bytes(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    for (const char16_t c : text)
    {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// The ampersand has to be escaped before the other characters. Were it done last, "<" would first
// become "&lt;" and then "&amp;lt;". Text that already looks escaped is escaped again, and quotes
// stay as they are.
TEST(ChatTextTest, EscapesMarkupInOrder)
{
    struct Case
    {
        std::u16string in;
        std::u16string out;
    };
    const Case cases[] = {
        {u"a<b/c", u"a&lt;b&#47;c"},
        {u"&lt;", u"&amp;lt;"},
        {u"<<>>", u"&lt;&lt;&gt;&gt;"},
        {u"&&", u"&amp;&amp;"},
        {u"plain", u"plain"},
        {u"", u""},
        {u"say \"hi\" 'x'", u"say \"hi\" 'x'"},
    };
    for (const Case& c : cases)
    {
        std::u16string text = c.in;
        EscapeChatText(text);
        EXPECT_EQ(text, c.out);
    }
}

// The replacement holds the very character searched for, so the scan must go on behind the
// inserted text. Scanning it again would find a new dash each time and never end.
TEST(ChatTextTest, ReplacementIsNotScannedAgain)
{
    std::u16string text = u"a-b-";
    ReplaceAllChar(text, u'-', u"--");
    EXPECT_EQ(text, u"a--b--");
}

// Wide formatting into 256 characters: the conversions, text that is no conversion, and the cut
// at 255 characters with the terminator kept.
TEST(ChatTextTest, FormatWide256WritesItsConversionsAndCutsAt255)
{
    const std::u16string long300(300, u'x');
    struct Case
    {
        std::u16string format;
        std::u16string out;
    };
    char16_t buffer[kWide256];
    const auto format = [&](const char16_t* text) { return FormatWide256(buffer, text, u"ab"); };
    // An unknown conversion such as "%q" is copied as text and takes no argument, so the "%s"
    // behind it still gets "ab". A "%" or "%l" at the end of the format is copied too.
    const Case cases[] = {
        {u"#%s", u"#ab"}, {u"%ls!", u"ab!"},  {u"100%%", u"100%"}, {u"%q%s", u"%qab"},
        {u"%l", u"%l"},   {u"end%", u"end%"}, {u"", u""},
    };
    for (const Case& c : cases)
    {
        const size_t length = format(c.format.c_str());
        EXPECT_EQ(std::u16string(buffer, length), c.out);
        EXPECT_EQ(buffer[length], u'\0');
    }
    EXPECT_EQ(std::u16string(buffer,
                             FormatWide256(buffer, u"%d|%i|%u|%c", -12, 7, 4000000000u, int{u'Z'})),
              u"-12|7|4000000000|Z");
    EXPECT_EQ(FormatWide256(buffer, u"%s", static_cast<const char16_t*>(nullptr)), 0u);
    // The full text would be 301 characters. The result is the length kept, 255, not the length
    // wanted, which lets callers use it as an index into the buffer.
    EXPECT_EQ(FormatWide256(buffer, u"#%s", long300.c_str()), 255u);
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(buffer[254], u'x');
    EXPECT_EQ(buffer[255], u'\0');
}

TEST(JoinedChatLobbyTest, ReadsValidFilesAndRefusesDamagedOnes)
{
    const std::u16string eleven = u"a/b/c/d/e/f/g/h/i/j/k";
    const std::u16string tooLong(64, u'x');
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool ok;
        std::vector<std::u16string> names;
    };
    // Seven characters make 14 bytes; the extra one leaves half a UTF-16 unit at the end, which
    // refuses the whole file.
    std::vector<uint8_t> odd = Utf16Bytes(u"General");
    odd.push_back(0x41);
    const Case cases[] = {
        {Utf16Bytes(u"General"), true, {u"General"}},
        {Utf16Bytes(std::u16string(u"General/Trade.2") + u'\0'), true, {u"General", u"Trade.2"}},
        {Utf16Bytes(u"a/b/c/d/e/f/g/h/i/j"),
         true,
         {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"}},
        {Utf16Bytes(eleven), false, {}},
        {Utf16Bytes(tooLong), false, {}},
        {Utf16Bytes(std::u16string(63, u'x')), true, {std::u16string(63, u'x')}},
        {Utf16Bytes(u"a//b"), false, {}},
        {Utf16Bytes(u"a/"), false, {}},
        {Utf16Bytes(u"#Match"), false, {}},
        {Utf16Bytes(u"two words"), false, {}},
        {Utf16Bytes(u"a<b"), false, {}},
        {Utf16Bytes(std::u16string(u"a") + u'\0' + u"b"), false, {}},
        {Utf16Bytes(std::u16string(1, char16_t(0xD800))), false, {}},
        {odd, false, {}},
        {std::vector<uint8_t>(JoinedChatLobby::kMaxFileBytes + 2, 0x41), false, {}},
    };
    for (const Case& c : cases)
    {
        // The old entry shows that a good read replaces the list instead of adding to it, and that
        // a refused read leaves it empty.
        std::vector<std::u16string> names{u"stale"};
        std::string error;
        EXPECT_EQ(JoinedChatLobby::Read(c.bytes, names, error), c.ok) << error;
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(error.empty(), c.ok);
    }
}

TEST(JoinedChatLobbyTest, WritesWhatItReadsWithinTheLimit)
{
    std::vector<std::u16string> names;
    for (int i = 0; i < 12; ++i)
    {
        names.push_back(u"chan" + std::u16string(1, char16_t(u'a' + i)));
    }
    // The space makes this name one that Read refuses, and one such name would refuse the whole
    // file, so Write has to drop it. It must not use up one of the ten places either: the last
    // name read would then be "chani" instead of "chanj".
    names.insert(names.begin() + 1, u"bad name");
    std::vector<std::u16string> read;
    std::string error;
    ASSERT_TRUE(JoinedChatLobby::Read(JoinedChatLobby::Write(names), read, error)) << error;
    ASSERT_EQ(read.size(), JoinedChatLobby::kMaxNames);
    EXPECT_EQ(read.front(), u"chana");
    EXPECT_EQ(read.back(), u"chanj");
}
}  // namespace
