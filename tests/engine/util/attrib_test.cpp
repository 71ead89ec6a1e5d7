// The attribute trees of blueprint files: the text parser, the canonical text, the binary form,
// the cursor and the prop readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/crc.h"
#include "engine/debug/tracehandlers.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attrbuilder.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/attrib/propreaders.h"
#include "support/contentcapture.h"

namespace
{
// A parse error is recorded as a test failure but does not stop the caller, which goes on with
// whatever tree came back.
AttributeTree Parse(const std::string& text)
{
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse(text, tree, error)) << error.Describe("text") << "\n" << text;
    return tree;
}

using testsupport::ContentCapture;

// A raw string, so every backslash reaches the parser as written. It mixes both separators, quoted
// and bare labels, a repeated label, a nil entry and an unlabelled table, so that the round trips
// below cover them together.
const char* const kSample = R"(attrib 1
-- a comment
world = {
	physics = { knockback_gravity = 9.8, friction = -0.5e2 },   -- trailing comment
	names = { loc(100), "Heavy \"plate\" \ armour", loc(4294967295) },
	requirements = <requirements\required_health> { count = 2; flag = true },
	plain = <templates\empty>,
	odd = { ["label with space"] = 0x7F, [ "x" ] = .5 },
	dup = 1, dup = 2,
	gone = nil,
	{},
}
sound = {}
)";
}  // namespace

TEST(AttribText, ParsesToTheCanonicalTextWhichIsStable)
{
    const AttributeTree tree = Parse(kSample);
    const std::string canonical = AttrText::Write(tree);
    // Comments and the nil entry are gone, semicolons have become commas, and [ "x" ] has lost the
    // brackets it does not need. Numbers keep their spelling, such as .5 and 0x7F, and both dup
    // entries stay in order.
    EXPECT_EQ(canonical,
              "attrib 1\n"
              "world = {\n"
              "\tphysics = {\n\t\tknockback_gravity = 9.8,\n\t\tfriction = -0.5e2,\n\t},\n"
              "\tnames = {\n\t\tloc(100),\n\t\t\"Heavy \\\"plate\\\" \\ armour\",\n"
              "\t\tloc(4294967295),\n\t},\n"
              "\trequirements = <requirements\\required_health> {\n\t\tcount = 2,\n"
              "\t\tflag = true,\n\t},\n"
              "\tplain = <templates\\empty> {},\n"
              "\todd = {\n\t\t[\"label with space\"] = 0x7F,\n\t\tx = .5,\n\t},\n"
              "\tdup = 1,\n\tdup = 2,\n"
              "\t{},\n"
              "}\n"
              "sound = {}\n");
    // The canonical text must be a fixed point: reading it gives an equal tree, and writing that
    // tree gives the same text again.
    const AttributeTree again = Parse(canonical);
    EXPECT_TRUE(again == tree);
    EXPECT_EQ(AttrText::Write(again), canonical);
    EXPECT_EQ(again.ComputeContentChecksum(), tree.ComputeContentChecksum());
}

TEST(AttribText, ChecksumIgnoresSpacingAndCommentsButNotValues)
{
    const uint32_t a = Parse("attrib 1\nx = { a = 1, b = \"t\" }").ComputeContentChecksum();
    // Differs from the first text only in layout, comments, a semicolon as separator and one after
    // the last entry.
    const uint32_t b =
        Parse("attrib 1 -- c\n\n  x={a=1;b=\"t\";}  -- d\n").ComputeContentChecksum();
    const uint32_t c = Parse("attrib 1\nx = { a = 2, b = \"t\" }").ComputeContentChecksum();
    const uint32_t d = Parse("attrib 1\nx = { b = \"t\", a = 1 }").ComputeContentChecksum();
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);  // order is content
}

TEST(AttribText, RefusesMalformedTextNamingLineAndColumn)
{
    struct Case
    {
        std::string text;
        uint32_t line;
        uint32_t column;
        const char* message;
    };
    // One level too many. The four characters of "x = " come first, so brace n stands in column 4
    // + n and the 65th in column 69.
    const std::string deep = "attrib 1\nx = " + std::string(65, '{') + std::string(65, '}');
    // Lines and columns count from 1. A bad number is reported where it starts, but an
    // unterminated string where the text runs out: the open string begins in column 5 and the
    // error is in column 10.
    const Case cases[] = {
        {"", 1, 1, "does not start with 'attrib 1'"},
        {"attrib 2\n", 1, 8, "unknown attribute format version"},
        {"attrib 1\nx = \"open\n", 2, 10, "unterminated string"},
        {"attrib 1\nx = 1.2.3", 2, 5, "malformed number"},
        {"attrib 1\nx = 12ab", 2, 5, "malformed number"},
        {"attrib 1\nx = loc(-1)", 2, 9, "loc() takes"},
        {"attrib 1\nx = loc(4294967296)", 2, 9, "loc() takes"},
        {"attrib 1\nx = { a = 1 b = 2 }", 2, 13, "expected ',' or '}'"},
        {"attrib 1\nx = { a = 1,", 2, 13, "found the end of the file"},
        {"attrib 1\nx = function", 2, 5, "unknown word 'function'"},
        {"attrib 1\n\"x\" = 1", 2, 1, "expected a label"},
        {"attrib 1\nx 1", 2, 3, "expected '=' after 'x'"},
        {"attrib 1\nx = { [\"\"] = 1 }", 2, 11, "empty label"},
        {"attrib 1\n" + std::string(256, 'a') + " = 1", 2, 257, "label longer than 255"},
        {deep, 2, 69, "nested deeper than 64"},
    };
    for (const Case& c : cases)
    {
        AttributeTree tree;
        AttrReadError error;
        EXPECT_FALSE(AttrText::Parse(c.text, tree, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text << ": " << error.message;
        EXPECT_EQ(error.column, c.column) << c.text << ": " << error.message;
        // Compares only a fragment, so the rest of a message can be reworded without touching this
        // table.
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
    // 64 levels are allowed.
    Parse("attrib 1\nx = " + std::string(64, '{') + std::string(64, '}'));
}

TEST(AttribBinary, TextToBinaryToTextIsIdentical)
{
    const AttributeTree tree = Parse(kSample);
    // The second argument is a name kept in the header. It is not part of the tree, so writing the
    // read tree again needs the same name to give the same bytes.
    const std::vector<uint8_t> bytes = AttrBinary::Write(tree, "tuning\\tuning");
    ASSERT_TRUE(AttrBinary::LooksBinary(bytes));
    AttributeTree read;
    AttrReadError error;
    ASSERT_TRUE(AttrBinary::Read(bytes, read, error)) << error.message;
    EXPECT_TRUE(read == tree);
    EXPECT_EQ(AttrText::Write(read), AttrText::Write(tree));
    EXPECT_EQ(read.ComputeContentChecksum(), tree.ComputeContentChecksum());
    EXPECT_EQ(AttrBinary::Write(read, "tuning\\tuning"), bytes);
}

namespace
{
// The canonical serialisation written out plainly, as the format describes it.
void AppendCanonical(const AttributeTree& tree, uint32_t index, std::vector<uint8_t>& out)
{
    // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
    const auto putU32 = [&out](uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            out.push_back(static_cast<uint8_t>(value >> shift));
        }
    };
    // The length goes in front and there is no terminator, so an empty text still takes four
    // bytes, and neighbouring texts cannot run together.
    const auto putText = [&](std::string_view text)
    {
        putU32(static_cast<uint32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    };
    const AttrNode& node = tree.GetNode(index);
    out.push_back(static_cast<uint8_t>(node.kind));
    putText(tree.GetLabel(node));
    // Any kind but a table ends after its value. A table goes on with its child count and then
    // each child in index order, depth first, which is why reordering entries changes the
    // checksum.
    if (node.kind != AttrKind::Table)
    {
        putText(tree.GetValue(node));
        return;
    }
    putU32(node.childCount);
    for (uint32_t i = 0; i < node.childCount; ++i)
    {
        AppendCanonical(tree, tree.GetChild(node, i), out);
    }
}
}  // namespace

// Texts of every short length, one longer than the checksum's buffer and a long label, over
// several buffers' worth of nodes: both forms read with the checksum of the plain serialisation.
TEST(AttribBinary, BothFormsGiveTheChecksumOfTheCanonicalSerialisation)
{
    AttrBuilder builder;
    builder.BeginTable("world");
    for (int i = 0; i < 400; ++i)
    {
        // The three cycles have different lengths, so label and value sizes keep shifting against
        // each other. For i = 27 the label is eight times 'b' and the value four times 'v'; the
        // value is empty whenever i is a multiple of 23.
        builder.String(std::string(1 + i % 20, 'a' + static_cast<char>(i % 26)),
                       std::string(static_cast<size_t>(i % 23), 'v'));
        // Eight times, from 0 to 350, an unlabelled table holding one unlabelled number, so that
        // empty labels and nesting are covered too.
        if (i % 50 == 0)
        {
            builder.BeginTable().Number({}, std::to_string(i)).EndTable();
        }
    }
    builder.String(std::string(AttributeTree::kMaxLabelBytes, 'L'), std::string(5000, 'x'));
    builder.EndTable();
    const AttributeTree tree = builder.Finish();
    // Four bytes, lowest first, and part of the checksum although no node holds them.
    std::vector<uint8_t> canonical{1, 0, 0, 0};  // the format version
    AppendCanonical(tree, AttributeTree::kRoot, canonical);
    const uint32_t expected = CRC32Update(0, canonical.data(), canonical.size());
    EXPECT_EQ(tree.ComputeContentChecksum(), expected);

    const std::string text = AttrText::Write(tree);
    const std::vector<uint8_t> textBytes(text.begin(), text.end());
    const std::vector<uint8_t> binaryBytes = AttrBinary::Write(tree, "x");
    for (const bool binary : {false, true})
    {
        AttributeTree read;
        AttrReadError error;
        uint32_t checksum = 0;
        // The checksum comes out of the reading itself, so both forms are held against the value
        // computed independently above and not against each other.
        ASSERT_TRUE(AttrBinary::ReadFormWithChecksum(binary, binary ? binaryBytes : textBytes, read,
                                                     checksum, error))
            << error.message;
        EXPECT_EQ(checksum, expected) << binary;
        EXPECT_TRUE(read == tree) << binary;
    }
}

// A control character anywhere in a text, inside or at the end of a word of eight bytes,
// whether or not the buffer can be read past the text, makes it invalid; a tab does not.
TEST(AttribText, ControlCharactersAreFoundAtEveryPlace)
{
    // Lengths up to 20 cover texts shorter than one word of eight bytes, exactly one or two words,
    // and words with a remainder.
    for (size_t length = 1; length <= 20; ++length)
    {
        for (size_t at = 0; at < length; ++at)
        {
            // Without slack the text ends where the buffer ends, so a check that loads whole words
            // has to treat the tail differently from the case with 16 more readable bytes.
            for (const size_t slack : {size_t{0}, size_t{16}})
            {
                std::string buffer(length + slack, 'a');
                // A view into buffer, so the changes below show through it without building the
                // text again.
                const std::string_view text(buffer.data(), length);
                const char* end = buffer.data() + buffer.size();
                buffer[at] = '\t';
                EXPECT_TRUE(AttrText::IsValidTextIn(text, end)) << length << " " << at;
                buffer[at] = '\x01';
                EXPECT_FALSE(AttrText::IsValidTextIn(text, end)) << length << " " << at;
                // Put back before the next step, so that each check sees one unusual byte at most.
                buffer[at] = 'a';
                // Bytes past the text are never looked at.
                if (slack != 0)
                {
                    buffer[length] = '\x01';
                    EXPECT_TRUE(AttrText::IsValidTextIn(text, end)) << length;
                    buffer[length] = 'a';
                }
            }
        }
    }
    // Between quotes, a final backslash would escape the closing quote, and the written text could
    // not be read back.
    EXPECT_FALSE(AttrText::IsValidText("ends in a backslash\\"));
    EXPECT_TRUE(AttrText::IsValidText(""));
}

TEST(AttribBinary, RefusesTruncatedAndDamagedFiles)
{
    const std::vector<uint8_t> bytes = AttrBinary::Write(Parse(kSample), "x");
    AttributeTree read;
    AttrReadError error;
    // Tries every proper prefix, from the empty file to one missing only its last byte.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        EXPECT_FALSE(AttrBinary::Read(cut, read, error)) << size;
    }
    // Every single changed byte is either refused or (in the header's name) read as the same
    // tree: a value never changes unnoticed, since the checksum covers the tree.
    const AttributeTree original = Parse(kSample);
    for (size_t at = 0; at < bytes.size(); ++at)
    {
        std::vector<uint8_t> damaged = bytes;
        // The mask is not zero, so the byte is certain to change.
        damaged[at] ^= 0x21;
        AttributeTree tree;
        if (AttrBinary::Read(damaged, tree, error))
        {
            EXPECT_TRUE(tree == original) << "byte " << at;
        }
    }
    const std::vector<uint8_t> garbage(200, 0xAB);
    EXPECT_FALSE(AttrBinary::Read(garbage, read, error));
    // Every read into this tree was refused, and none of them left a partial result behind.
    EXPECT_TRUE(read == AttributeTree());
}

TEST(AttribCursor, AbsentTablesPushEmptyFramesAndKeepLeaveBalanced)
{
    const AttributeTree tree = Parse("attrib 1\nbag = { t = { v = 3 }, leaf = 1 }");
    AttributesInterface attributes(tree, "group");
    ASSERT_TRUE(attributes.EnterTable("bag"));
    // A failed entry still pushes a frame, so each EnterTable needs its LeaveTable whatever it
    // returned. Three frames are open after the next line, and two leaves lead back to bag.
    EXPECT_FALSE(attributes.EnterTable("missing"));
    EXPECT_FALSE(attributes.EnterTable("t"));  // inside the empty frame nothing exists
    EXPECT_EQ(attributes.GetChildCount(), 0u);
    // Starts at neither the default nor the stored value, so the 5 below shows that a failed read
    // writes the default.
    int32_t value = 7;
    EXPECT_FALSE(prop::GetIntWithDefault(attributes, "v", 5, value));
    EXPECT_EQ(value, 5);
    attributes.LeaveTable();
    attributes.LeaveTable();
    EXPECT_FALSE(attributes.EnterTable("leaf"));  // a leaf is no table
    attributes.LeaveTable();
    // Past the end, since bag has two children; this pushes an empty frame as well.
    EXPECT_FALSE(attributes.EnterChild(9));
    attributes.LeaveTable();
    ASSERT_TRUE(attributes.EnterTable("t"));
    EXPECT_TRUE(prop::GetIntWithDefault(attributes, "v", 5, value));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(attributes.GetTablePath(), "bag.t");
    attributes.LeaveTable();
    attributes.LeaveTable();
    EXPECT_EQ(attributes.GetDepth(), 0u);
}

TEST(AttribCursor, LabelOrderDuplicatesAndTemplateReferences)
{
    const AttributeTree tree =
        Parse("attrib 1\nbag = { a = 1, b = 2, a = 3, 4, t = <templates\\x> { c = 1 } }");
    AttributesInterface attributes(tree, "group");
    attributes.EnterTable("bag");
    ASSERT_EQ(attributes.GetChildCount(), 5u);
    std::string text;
    // The null stands for the bare 4, which has no label, so GetChildLabel returns false for it.
    const char* labels[] = {"a", "b", "a", nullptr, "t"};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(attributes.GetChildLabel(i, text, 255), labels[i] != nullptr) << i;
        if (labels[i] != nullptr)
        {
            EXPECT_EQ(text, labels[i]);
        }
    }
    int32_t value = 0;
    prop::GetIntWithDefault(attributes, "a", 0, value);
    EXPECT_EQ(value, 3);  // the later entry wins a lookup by label
    prop::GetIntAtIndexWithDefault(attributes, 0, 0, value);
    EXPECT_EQ(value, 1);  // and both are kept
    EXPECT_TRUE(attributes.GetTableValue("t", text, 255));
    EXPECT_EQ(text, "templates\\x");
    EXPECT_STREQ(AttributesInterface::GetReferenceAttributeName(), "$ref");
    // A leaf has no table value to give, even though the label exists.
    EXPECT_FALSE(attributes.GetTableValue("b", text, 255));
    // The 3 limits the length in bytes, which cuts the reference down to its first three
    // characters.
    EXPECT_TRUE(prop::GetTableValueWithDefault(attributes, "t", "none", 3, text));
    EXPECT_EQ(text, "tem");
}

TEST(PropReaders, CasesOfEveryReader)
{
    const AttributeTree tree = Parse(R"(attrib 1
bag = {
	int = 42, big = 99999, float_int = 2.75, hex = 0xFFFFFFFF, huge = 1e40, neg = -3,
	text = "word", flag = true, number_as_text = 5,
	utf8 = "añb", loc = loc(12), plain_loc = "unlocalised",
	legacy = 0x80FF0000, table_colour = { r = 1, g = 300 },
	vec = { x = 1, y = 2 }, list_vec = { 3, 4, 5 }, bad_vec = 1,
})");
    // Has to exist before the first reader runs, because the cases below count the lines it has
    // collected.
    ContentCapture capture;
    AttributesInterface attributes(tree, "ebps\\unit");
    attributes.EnterTable("bag");

    struct IntCase
    {
        const char* key;
        int32_t minimum;
        int32_t maximum;
        int32_t expected;
        bool read;
        const char* warning;  // nullptr: no warning
    };
    // A value out of range is clamped and still counts as read, so big gives 100 and true. A
    // missing or mistyped value gives the default and false. The hexadecimal number is taken as 32
    // bits, so 0xFFFFFFFF becomes -1 and lies within -5 to 5, with no warning.
    const IntCase ints[] = {
        {"absent", 0, 100, 7, false, nullptr},
        {"int", 0, 100, 42, true, nullptr},
        {"big", 0, 100, 100, true, "ebps\\unit: bag.big: 99999 is above the maximum 100"},
        {"neg", 0, 100, 0, true, "bag.neg: -3 is below the minimum 0"},
        {"float_int", 0, 100, 2, true, "bag.float_int: the number 2.75 is read as a whole number"},
        {"hex", -5, 5, -1, true, nullptr},
        {"huge", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
         std::numeric_limits<int32_t>::max(), true, "beyond the 32-bit range"},
        {"text", 0, 100, 7, false, "bag.text: expected a number, found a string; the default 7"},
    };
    for (const IntCase& c : ints)
    {
        // Lines from earlier cases stay in the capture, so the first line this case adds has
        // exactly this index.
        const size_t before = capture.Lines().size();
        // No case expects -99, so an output that was left unwritten shows up.
        int32_t value = -99;
        EXPECT_EQ(prop::GetIntWithDefault(attributes, c.key, c.minimum, c.maximum, 7, value),
                  c.read)
            << c.key;
        EXPECT_EQ(value, c.expected) << c.key;
        const std::vector<std::string> lines = capture.Lines();
        if (c.warning == nullptr)
        {
            EXPECT_EQ(lines.size(), before) << c.key;
        }
        else
        {
            // Stops the test here, because the next lines index into the new entry.
            ASSERT_GT(lines.size(), before) << c.key;
            EXPECT_NE(lines[before].find(c.warning), std::string::npos) << lines[before];
            // Searching backwards from position 0 can only match at the start, which makes this a
            // prefix check.
            EXPECT_EQ(lines[before].rfind("NOTE [2] ebps\\unit: ", 0), 0u) << lines[before];
        }
    }

    float f = 0.0f;
    EXPECT_TRUE(prop::GetFloatWithDefault(attributes, "float_int", 1.0f, 2.0f, f));
    EXPECT_EQ(f, 2.0f);  // the two-number form: default, then the maximum
    EXPECT_FALSE(prop::GetFloatWithDefault(attributes, "absent", 1.5f, 2.0f, f));
    EXPECT_EQ(f, 1.5f);
    // 1e40 is more than a float can hold. Unlike the integer reader, which clamps the same entry
    // and returns true, this one falls back to the default and returns false.
    EXPECT_FALSE(prop::GetFloatWithDefault(attributes, "huge", 0.5f, f));
    EXPECT_EQ(f, 0.5f);  // beyond float: the default, never infinity
    EXPECT_TRUE(prop::GetFloatWithDefault(attributes, "neg", -10.0f, 10.0f, 1.0f, f));
    EXPECT_EQ(f, -3.0f);

    bool flag = false;
    EXPECT_TRUE(prop::GetBoolWithDefault(attributes, "flag", false, flag));
    EXPECT_TRUE(flag);
    // Numbers are not converted: 42 is not taken as true, and the default is stored.
    EXPECT_FALSE(prop::GetBoolWithDefault(attributes, "int", false, flag));
    EXPECT_FALSE(flag);

    std::string text;
    EXPECT_TRUE(prop::GetStringWithDefault(attributes, "text", "d", 3, text));
    EXPECT_EQ(text, "wor");
    // In UTF-8 the second character takes two bytes, so a limit of 2 would split it. The text is
    // cut after the first byte instead.
    EXPECT_TRUE(prop::GetStringWithDefault(attributes, "utf8", "", 2, text));
    EXPECT_EQ(text, "a");  // never half a character
    EXPECT_FALSE(prop::GetStringWithDefault(attributes, "number_as_text", "d", 9, text));
    EXPECT_EQ(text, "d");

    EXPECT_EQ(prop::GetLocString(attributes, "plain_loc").GetText(), u"unlocalised");
    EXPECT_TRUE(prop::GetLocString(attributes, "absent").IsEmpty());
    EXPECT_EQ(prop::GetLocString(attributes, "loc").GetID(), 12u);

    dca::Key key;
    EXPECT_TRUE(prop::LoadDCAKey(attributes, "text", key));
    EXPECT_STREQ(dca::GetString(key), "word");
    // Accepts the number by its spelling, where GetStringWithDefault above refused the same entry.
    EXPECT_TRUE(prop::LoadDCAKeyFromAnyString(attributes, "number_as_text", key));
    EXPECT_STREQ(dca::GetString(key), "5");
    // The key still holds "5" from the call before, so this also shows that a failed load clears
    // it.
    EXPECT_FALSE(prop::LoadDCAKey(attributes, "absent", key));
    EXPECT_FALSE(key.IsValid());

    uint32_t colour = 0;
    EXPECT_TRUE(prop::LoadColourWithDefault(attributes, "legacy", 0xFF000000u, colour));
    EXPECT_EQ(colour, 0x80FF0000u);
    // Packed as alpha, red, green, blue from the top byte down. In 0x11223344 red 0x22 becomes 01
    // and green 0x33 becomes FF, since 300 is clamped, while 0x11 and 0x44 stay.
    EXPECT_TRUE(prop::LoadColourWithDefault(attributes, "table_colour", 0x11223344u, colour));
    EXPECT_EQ(colour, 0x1101FF44u);  // r = 1, g clamped to 255, b and a kept from the default
    EXPECT_FALSE(prop::LoadColourLegacy(attributes, "absent", 0x12345678u, colour));
    EXPECT_EQ(colour, 0x12345678u);

    float vec[3] = {};
    const float defaults[3] = {9.0f, 9.0f, 9.0f};
    // Components are matched by label here, and the missing third one is filled from the defaults.
    EXPECT_TRUE(prop::LoadVector(attributes, "vec", vec, defaults));
    EXPECT_EQ(vec[0], 1.0f);
    EXPECT_EQ(vec[1], 2.0f);
    EXPECT_EQ(vec[2], 9.0f);
    // Without labels the components go by position, and the range 0 to 4 clamps the 5 to 4.
    EXPECT_TRUE(prop::LoadVector(attributes, "list_vec", vec, defaults, 0.0f, 4.0f));
    EXPECT_EQ(vec[0], 3.0f);
    EXPECT_EQ(vec[2], 4.0f);
    // A plain number is no vector, so all of the output is reset: vec[1] held 4 from the list and
    // is now the default 9.
    EXPECT_FALSE(prop::LoadVector(attributes, "bad_vec", vec, defaults));
    EXPECT_EQ(vec[1], 9.0f);
    // Only bag is still entered, so the readers that went into nested tables for colours and
    // vectors have left them again.
    EXPECT_EQ(attributes.GetDepth(), 1u);
}

TEST(AttribBuilder, BuildsTheTreeTheParserReads)
{
    AttrBuilder builder;
    // Entries go into the innermost open table, so n, b and l land in bag, and what follows
    // BeginTable("t") lands in t until its EndTable.
    builder.BeginTable("bag").Number("n", "1").Bool("b", true).Loc("l", 3).BeginTable("t");
    // Gives the open table t its template reference. The two EndTable calls then close t and bag,
    // in that order.
    builder.Reference("x\\y").String("s", "v").EndTable().EndTable();
    const AttributeTree built = builder.Finish();
    // Equality covers order and the spelling of numbers, so the builder's calls must follow the
    // order of this text.
    EXPECT_TRUE(built ==
                Parse("attrib 1\nbag = { n = 1, b = true, l = loc(3), t = <x\\y> { s = \"v\" } }"));
}
