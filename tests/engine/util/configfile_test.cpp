/*
 * Checks ConfigFile by loading short texts or temporary files, choosing a section, reading or
 * changing keys, and comparing the results with exact values or whole saved texts. Reads and
 * writes both go through the currently selected section, so the order of SelectSection and the
 * getters or setters matters throughout. A refused load, read or write must leave earlier state as
 * it was, which the tests prove with marker values and snapshots. ToText feeds a second ConfigFile
 * wherever a test needs to show that written text reads back.
 */
#include "engine/util/configfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/util/random.h"
#include "testfolder.h"

namespace
{
// One row of the parsing table: the text is loaded, the section selected and the key read as a
// string.
struct ValueCase
{
    std::string text;
    const char* section;
    const char* key;
    const char* expected;  // null: the key is missing
};

TEST(ConfigFileTest, ParsesTheIniForms)
{
    // The rows fix rules that are easy to upset. A comment sign inside an unquoted value counts
    // only after a blank, so "a;b#c" stays whole. A quoted value ends at the quote followed by
    // nothing or by a comment, so inner quotes survive, and a backslash before the closing quote
    // escapes nothing. Names match without regard to case, the last duplicate wins, a section
    // opened twice is merged, and only the first equals sign splits a line.
    const ValueCase cases[] = {
        {"sound_enabled=1", "", "sound_enabled", "1"},
        {"  key  =  value with blanks  \t", "", "key", "value with blanks"},
        {"[Locale]\nLANG=english", "locale", "lang", "english"},
        {"; comment\n# comment\nk = v ; inline comment", "", "k", "v"},
        {"k = v\t# inline comment", "", "k", "v"},
        {"k=a;b#c", "", "k", "a;b#c"},
        {"k = ; only a comment", "", "k", ""},
        {"k=", "", "k", ""},
        {"k = \"  quoted ; # kept \"", "", "k", "  quoted ; # kept "},
        {"folder.01 = \"GameAssets\\Data\\\" ; say \"hi\"", "", "folder.01", "GameAssets\\Data\\"},
        {"k = \"a \"inner\" b\"", "", "k", "a \"inner\" b"},
        {"k=1\nk=2", "", "k", "2"},
        {"K=1\nk=2", "", "k", "2"},
        {"k=v\r\n[s]\r\nx=y\r\n", "s", "x", "y"},
        {"\xEF\xBB\xBFk=bom", "", "k", "bom"},
        {"k=top\n[s]\nk=inner", "", "k", "top"},
        {"k=top\n[s]\nk=inner", "s", "k", "inner"},
        {"[s]\na=1\n[t]\nb=2\n[S]\nc=3", "s", "a", "1"},
        {"[s]\na=1\n[t]\nb=2\n[S]\nc=3", "s", "c", "3"},
        {"[s]\na=1\n[t]\nb=2", "t", "a", nullptr},
        {"[ data:common ] ; mounts\narchive.01 = x.sga", "data:common", "archive.01", "x.sga"},
        {"a=b=c", "", "a", "b=c"},
        {"", "", "k", nullptr},
    };
    for (const ValueCase& c : cases)
    {
        ConfigFile config;
        ASSERT_TRUE(config.LoadFromBuffer(c.text, "case"))
            << c.text << ": " << config.GetLastError();
        // An empty name selects the keys that stand before the first section header.
        config.SelectSection(c.section);
        // The marker shows that a missing key leaves the output alone, whereas a key with an empty
        // value overwrites it with "".
        std::string value = "untouched";
        EXPECT_EQ(config.GetString(c.key, value), c.expected != nullptr) << c.text;
        EXPECT_EQ(value, c.expected ? c.expected : "untouched") << c.text;
    }
}

TEST(ConfigFileTest, ReadsUtf16Files)
{
    // Each text starts with the byte order mark that tells the loader which byte of a unit comes
    // first.
    std::string little = "\xFF\xFE";
    std::string big = "\xFE\xFF";
    const std::u16string units = u"[locale]\nlang=fran\u00E7ais\n";
    // Splits each unit into its two bytes: U+00E7 becomes E7 00 in the little-endian text and 00
    // E7 in the big-endian one.
    for (char16_t unit : units)
    {
        little += static_cast<char>(unit & 0xFF);
        little += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit & 0xFF);
    }
    for (const std::string& bytes : {little, big})
    {
        ConfigFile config;
        ASSERT_TRUE(config.LoadFromBuffer(bytes, "utf16"));
        config.SelectSection("locale");
        std::string lang;
        ASSERT_TRUE(config.GetString("lang", lang));
        // Values come out as UTF-8, so U+00E7 reads as C3 A7. The literal is split because the "a"
        // of "ais" is a hex digit and would be taken into the \xA7 escape.
        EXPECT_EQ(lang,
                  "fran\xC3\xA7"
                  "ais");
    }
    ConfigFile config;
    // Dropping the last byte leaves half a unit at the end, which must fail the load instead of
    // being ignored.
    EXPECT_FALSE(config.LoadFromBuffer(little.substr(0, little.size() - 1), "odd"));
}

TEST(ConfigFileTest, MalformedInputFailsWithTheLineAndChangesNothing)
{
    // The error must contain the name given to the load and the line, counted from 1, as in
    // "bad.ini(2)".
    struct ErrorCase
    {
        std::string text;
        const char* where;
    };
    // The last row passes its length of 9 because a plain literal would stop at the zero byte and
    // leave "a=1\nb=x", which is well formed.
    const ErrorCase cases[] = {
        {"ok=1\nno equals sign", "bad.ini(2)"},
        {"= value", "bad.ini(1)"},
        {"[section", "bad.ini(1)"},
        {"[]", "bad.ini(1)"},
        {"[s] junk", "bad.ini(1)"},
        {"k = \"open", "bad.ini(1)"},
        {"k = \"a\" junk", "bad.ini(1)"},
        {std::string("a=1\nb=x\0y", 9), "bad.ini(2)"},
    };
    for (const ErrorCase& c : cases)
    {
        ConfigFile config;
        ASSERT_TRUE(config.LoadFromBuffer("[keep]\nk=kept", "good.ini"));
        config.SelectSection("keep");
        EXPECT_FALSE(config.LoadFromBuffer(c.text, "bad.ini")) << c.text;
        EXPECT_NE(config.GetLastError().find(c.where), std::string::npos)
            << c.text << ": " << config.GetLastError();
        std::string value;
        // Read without selecting again, so the failed load must have kept the selected section as
        // well as its keys.
        EXPECT_TRUE(config.GetString("k", value));
        EXPECT_EQ(value, "kept");
    }

    ConfigFile config;
    std::istringstream stream("[s]\nk=streamed\n");
    ASSERT_TRUE(config.LoadFromStream(stream, "stream"));
    config.SelectSection("s");
    EXPECT_TRUE(config.HasKey("K"));
}

TEST(ConfigFileTest, TruncatedAndGarbageInputNeverBreaksTheObject)
{
    const std::string valid = "; head\n[s]\nk = \"quoted value\" ; c\nn=5\r\n[t]\nx=y\n";
    // Cuts at every length, from the empty text to the whole one. A cut may load or fail, for
    // instance inside the quotes; only those that load are checked further.
    for (size_t length = 0; length <= valid.size(); ++length)
    {
        ConfigFile config;
        if (config.LoadFromBuffer(valid.substr(0, length), "cut"))
        {
            ConfigFile reread;  // whatever loads also saves in a form that loads again
            EXPECT_TRUE(reread.LoadFromBuffer(config.ToText(), "again")) << length;
        }
    }
    Random random(4);
    for (int round = 0; round < 300; ++round)
    {
        std::string garbage(random.GetMax(200), '\0');
        for (char& c : garbage)
        {
            // sizeof counts the literal's closing zero, so zero bytes are among the candidates;
            // the drawn index has to stay below that size.
            const char alphabet[] = "[]=;#\"\r\n \tab\xFF\xFE\xEF";
            c = alphabet[random.GetMax(sizeof(alphabet))];
        }
        ConfigFile config;
        if (config.LoadFromBuffer(garbage, "garbage"))
        {
            for (const std::string& name : config.GetSectionNames())
            {
                config.SelectSection(name.c_str());
            }
            ConfigFile reread;
            EXPECT_TRUE(reread.LoadFromBuffer(config.ToText(), "again"));
        }
    }
}

TEST(ConfigFileTest, TypedGettersLeaveTheDefaultOnMissingOrBadText)
{
    ConfigFile config;
    ASSERT_TRUE(
        config.LoadFromBuffer("i1=12\ni2=-3\ni3=+4\ni4=0x1F\ni5=12abc\ni6=\n"
                              "i7=99999999999\nf1=1.5\nf2=-2e3\nf3=abc\n"
                              "b1=yes\nb2=Off\nb3=TRUE\nb4=0\nb5=maybe\ns=abcdef\n",
                              "typed"));
    struct IntCase
    {
        const char* key;
        bool found;
        int32_t value;
    };
    // Hexadecimal and a leading plus are accepted. Trailing letters, an empty value and
    // 99999999999, which exceeds the 32-bit range, count as not found and leave the 77.
    for (const IntCase& c :
         {IntCase{"i1", true, 12}, IntCase{"i2", true, -3}, IntCase{"i3", true, 4},
          IntCase{"i4", true, 31}, IntCase{"i5", false, 77}, IntCase{"i6", false, 77},
          IntCase{"i7", false, 77}, IntCase{"missing", false, 77}})
    {
        int32_t value = 77;
        EXPECT_EQ(config.GetInt(c.key, value), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    float f = 9.0f;
    EXPECT_TRUE(config.GetFloat("f1", f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(config.GetFloat("f2", f));
    EXPECT_EQ(f, -2000.0f);
    // f is not reset between reads, so the -2000 from f2 must survive the text that is no number.
    EXPECT_FALSE(config.GetFloat("f3", f));
    EXPECT_EQ(f, -2000.0f);

    struct BoolCase
    {
        const char* key;
        bool found;
        bool value;
    };
    // The key i1 holds 12, so a number other than 1 also reads as true.
    for (const BoolCase& c :
         {BoolCase{"b1", true, true}, BoolCase{"b2", true, false}, BoolCase{"b3", true, true},
          BoolCase{"b4", true, false}, BoolCase{"i1", true, true}, BoolCase{"b5", false, true}})
    {
        bool value = true;
        EXPECT_EQ(config.GetBool(c.key, value), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }

    // Four chars hold three letters and the terminator: "abcdef" is cut to "abc" and still
    // reported as found. With size 0 or a missing key the buffer keeps what it had.
    char buffer[4] = "xx";
    EXPECT_TRUE(config.GetString("s", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_FALSE(config.GetString("s", buffer, 0));
    EXPECT_FALSE(config.GetString("missing", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "abc");
}

TEST(ConfigFileTest, SectionsAreListedOnceInFileOrder)
{
    ConfigFile config;
    ASSERT_TRUE(config.LoadFromBuffer("top=1\n[Arial]\nfile=a\n[Tahoma]\nfile=b\n[arial]\nbold=1",
                                      "fonts"));
    // The first spelling, "Arial", is the one listed, and keys above the first header add no name.
    EXPECT_EQ(config.GetSectionNames(), (std::vector<std::string>{"Arial", "Tahoma"}));
    EXPECT_TRUE(config.HasSection("ARIAL"));
    EXPECT_FALSE(config.HasSection("Verdana"));
    // Selecting an unknown section returns false yet still makes it current, which is how a setter
    // can later create it.
    EXPECT_FALSE(config.SelectSection("Verdana"));
    EXPECT_EQ(config.GetCurrentSection(), "Verdana");
    EXPECT_TRUE(config.SelectSection("arial"));
    int32_t bold = 0;
    EXPECT_TRUE(config.GetInt("bold", bold));
    EXPECT_EQ(bold, 1);
}

TEST(ConfigFileTest, SaveKeepsCommentsAndChangesOnlyWhatWasSet)
{
    TestFolder folder;
    const std::string path = folder.File("Local.ini");
    // The blank lines, the uneven spacing around the equals signs and the comments are all
    // deliberate, since the saved file is compared character by character.
    TestFolder::Write(path,
                      "; user settings\n"
                      "currentmod = AFL2   ; the mod\n"
                      "\n"
                      "[window]\n"
                      "vesk_xpos=10\n"
                      "; trailing comment of window\n"
                      "\n"
                      "[other]\n"
                      "x=1\n");
    ConfigFile config;
    ASSERT_TRUE(config.Load(path));
    EXPECT_TRUE(config.SetString("currentmod", "Other Mod"));
    // A new key goes right after the last key of its section, before the blank line. Unquoted, its
    // leading blanks would be trimmed on the next load.
    EXPECT_TRUE(config.SetString("PlayerProfile", "  padded"));  // needs quotes
    config.SelectSection("WINDOW");
    EXPECT_TRUE(config.SetInt("vesk_xpos", -1));
    // Lands below vesk_xpos and above the section's trailing comment.
    EXPECT_TRUE(config.SetInt("vesk_ypos", -1));
    // This section is not in the file yet; its header and keys are added at the end after a blank
    // line.
    config.SelectSection("new section");
    EXPECT_TRUE(config.SetBool("flag", true));
    EXPECT_TRUE(config.SetFloat("ratio", 0.75f));
    ASSERT_TRUE(config.Save());

    EXPECT_EQ(TestFolder::Read(path),
              "; user settings\n"
              "currentmod = Other Mod   ; the mod\n"
              "PlayerProfile=\"  padded\"\n"
              "\n"
              "[window]\n"
              "vesk_xpos=-1\n"
              "vesk_ypos=-1\n"
              "; trailing comment of window\n"
              "\n"
              "[other]\n"
              "x=1\n"
              "\n"
              "[new section]\n"
              "flag=1\n"
              "ratio=0.75\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    ConfigFile reread;
    ASSERT_TRUE(reread.Load(path));
    std::string profile;
    EXPECT_TRUE(reread.GetString("playerprofile", profile));
    EXPECT_EQ(profile, "  padded");
}

TEST(ConfigFileTest, SettersRoundTripOrRefuse)
{
    ConfigFile config;
    ASSERT_TRUE(config.LoadFromBuffer("k = 1 ;keep\n", "set"));
    // Values that would change if written bare: outer blanks are trimmed, a blank and semicolon
    // start a comment, and a value with its own outer quotes would lose them.
    for (const char* value : {"plain", " lead", "trail ", "a ;b", ";x", "#x", "\"quoted\"",
                              "C:\\Games\\", "", "semi;colon"})
    {
        ASSERT_TRUE(config.SetString("k", value)) << value;
        ConfigFile reread;
        ASSERT_TRUE(reread.LoadFromBuffer(config.ToText(), "reread")) << config.ToText();
        std::string got;
        EXPECT_TRUE(reread.GetString("k", got));
        EXPECT_EQ(got, value) << config.ToText();
        // The inline comment has to outlast every rewrite of the value, the empty one included.
        EXPECT_NE(config.ToText().find(";keep"), std::string::npos);
    }
    const std::string before = config.ToText();
    EXPECT_FALSE(config.SetString("k", "two\nlines"));
    // Bare, the value would end at the blank before the semicolon; in quotes, its own quote
    // followed by a comment would close it after x.
    EXPECT_FALSE(config.SetString("k", "x\" ;y"));  // no quoting reads that back
    // Each of these keys would read back as something else: "a=b" splits into key a, "[s" looks
    // like a header, the comment signs hide the line and the leading blank is trimmed.
    for (const char* key : {"", "a=b", "[s", ";c", "#c", " padded"})
    {
        EXPECT_FALSE(config.SetString(key, "v")) << key;
    }
    // The bracket inside the name would close the header early, so the write is refused even
    // though the key and value are fine.
    config.SelectSection("bad]name");
    EXPECT_FALSE(config.SetString("k", "v"));
    EXPECT_EQ(config.ToText(), before);
}

TEST(ConfigFileTest, LoadAndSaveFailuresLoseNothing)
{
    TestFolder folder;

    // A missing file: empty, and the first save creates it.
    const std::string fresh = folder.File("Settings.ini");
    ConfigFile config;
    EXPECT_FALSE(config.Load(fresh));
    // Load returns false for a missing file and for a malformed one; the path tells them apart. It
    // is kept here so Save() can create the file, and left empty below so Save() has no target.
    EXPECT_EQ(config.GetPath(), fresh);
    EXPECT_TRUE(config.SetInt("total_matches", 3));
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(TestFolder::Read(fresh), "total_matches=3\n");

    // A file that does not parse is never overwritten by Save().
    const std::string broken = folder.File("Broken.ini");
    TestFolder::Write(broken, "hand edited\n");
    ConfigFile other;
    EXPECT_FALSE(other.Load(broken));
    EXPECT_TRUE(other.GetPath().empty());
    EXPECT_FALSE(other.Save());
    EXPECT_EQ(TestFolder::Read(broken), "hand edited\n");

    // Saving where no file can be made fails and leaves no temporary file.
    EXPECT_FALSE(config.Save(folder.File("no/such/folder/x.ini")));
    // A failed save to another path must not redirect later saves, nor create the folders it
    // lacked.
    EXPECT_EQ(config.GetPath(), fresh);
    EXPECT_FALSE(std::filesystem::exists(folder.File("no")));

    // Windows line ends stay Windows line ends.
    const std::string crlf = folder.File("Crlf.ini");
    TestFolder::Write(crlf, "a=1\r\n");
    ConfigFile windows;
    ASSERT_TRUE(windows.Load(crlf));
    // The added line has to take the \r\n ending of the loaded file.
    windows.SetInt("b", 2);
    ASSERT_TRUE(windows.Save());
    EXPECT_EQ(TestFolder::Read(crlf), "a=1\r\nb=2\r\n");
}
}  // namespace
