/*
 * Checks that a stats schema and the tree of values filled in under it are written as exact bytes,
 * read back to the same bytes, and refused when the bytes are broken. The expected bytes are put
 * together by hand from Le32, Text and Concat, so an error shared by writer and reader still
 * shows. TwoKinds gives the schema most tests use, FillTree adds values to it, and TreeRecord
 * spells out their record form; the three must be changed together, because field and kind ids
 * appear in them as plain numbers. A schema has to be in place before a record is read, since the
 * record holds ids but no names or types.
 */
#include "shared/network/internal/interfaces/statsreport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "shared/assist/messagebuffer.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using Net::StatsReport;

// Shifts rather than copying memory, so the low byte comes first on any machine: 0x3FC00000
// becomes 00 00 C0 3F.
Bytes Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// Length first, then the characters without a terminator: "hi" becomes 02 00 00 00 68 69.
Bytes Text(const std::string& text)
{
    Bytes out = Le32(static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Returns whatever was written even when WriteSchema fails, so a test can compare the partial
// output; `ok` carries the result.
Bytes Schema(const StatsReport& report, bool* ok = nullptr)
{
    MessageBuffer out;
    const bool written = Net::WriteSchema(out, report);
    if (ok != nullptr)
    {
        *ok = written;
    }
    return out.GetBytes();
}

// Two top-level kinds "A" and "B" of three fields each, and "C" nested under "B".
StatsReport TwoKinds()
{
    // Field ids run on across the kinds in the order they are added: A has 0 to 2, B has 3 to 5, C
    // has 6 and 7. The kinds are 0, 1 and 2. Inserting a field or kind shifts the numbers other
    // tests rely on.
    StatsReport report;
    report.name = "AFL2";
    report.version = 3;
    const int32_t a = report.AddRecord(StatsReport::kTopLevel, "A");
    const int32_t b = report.AddRecord(StatsReport::kTopLevel, "B");
    for (const char* name : {"a0", "a1", "a2"})
    {
        report.AddField(a, name, StatsReport::kTypeInt);
    }
    report.AddField(b, "count", StatsReport::kTypeUnsignedInt);
    report.AddField(b, "label", StatsReport::kTypeString);
    report.AddField(b, "big", StatsReport::kTypeInt64);
    const int32_t c = report.AddRecord(b, "C");
    report.AddField(c, "x", StatsReport::kTypeFloat);
    report.AddField(c, "id", StatsReport::kTypeUnsignedInt64);
    return report;
}

TEST(StatsReportTest, SchemaBytes)
{
    StatsReport example;
    example.name = "T";
    example.version = 3;
    const int32_t record = example.AddRecord(StatsReport::kTopLevel, "R");
    example.AddField(record, "F", StatsReport::kTypeUnsignedInt);

    StatsReport named;
    named.name = "AFL2";
    named.version = 3;

    StatsReport emptyKind;
    emptyKind.AddRecord(StatsReport::kTopLevel, "K");

    struct Case
    {
        const char* what;
        StatsReport* report;
        Bytes expected;
    };
    StatsReport empty;
    // The layout is name, version, field count and fields, then kind count and kinds. A field is
    // id, name, one type byte and its kind; a kind is id, name, parent, and the count and ids of
    // its fields. An empty schema is thus four zero numbers, 16 bytes. The parent of a top-level
    // kind is written as FE FF FF FF, which is -2.
    const Case cases[] = {
        {"empty schema", &empty, Bytes(16, 0)},
        {"named, no tables", &named, Concat({Text("AFL2"), Le32(3), Le32(0), Le32(0)})},
        {"one kind with one field",
         &example,
         {0x01, 0x00, 0x00, 0x00, 0x54, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x46, 0x01, 0x00, 0x00, 0x00,
          0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
          0x52, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"a kind without fields", &emptyKind,
         Concat(
             {Le32(0), Le32(0), Le32(0), Le32(1), Le32(0), Text("K"), Le32(0xFFFFFFFEu), Le32(0)})},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(Schema(*c.report, &ok), c.expected) << c.what;
        EXPECT_TRUE(ok) << c.what;
    }
}

TEST(StatsReportTest, OverLongTextWritesZeroAndStops)
{
    StatsReport report;
    report.name = "N";
    const int32_t record = report.AddRecord(StatsReport::kTopLevel, "R");
    // AddField takes the long name without complaint; the limit applies only when the schema is
    // written. The field "after" is there to show that nothing follows the failure.
    report.AddField(record, std::string(StatsReport::kMaxCount + 1, 'x'), StatsReport::kTypeInt);
    report.AddField(record, "after", StatsReport::kTypeInt);
    // Starts as true, so the false expected below has to come from the writer.
    bool ok = true;
    // Name, version, count 2, the first field's id, then 0 for its name's length.
    EXPECT_EQ(Schema(report, &ok), Concat({Text("N"), Le32(0), Le32(2), Le32(0), Le32(0)}));
    EXPECT_FALSE(ok);
}

TEST(StatsReportTest, IdsRefusalsAndGetters)
{
    StatsReport report;
    // An unknown parent answers 0, the first kind's id, and adds nothing.
    EXPECT_EQ(report.AddRecord(0, "orphan"), 0);
    EXPECT_EQ(report.GetRecordCount(), 0);
    // A field of kind 1 when only kind 0 exists is refused.
    EXPECT_EQ(report.AddRecord(StatsReport::kTopLevel, "first"), 0);
    // Refusals differ: a field that cannot be added answers -1, which no real field has, while a
    // refused kind answers 0, which is also a valid id. Only the count tells the latter apart.
    EXPECT_EQ(report.AddField(1, "f", StatsReport::kTypeInt), -1);
    EXPECT_EQ(report.GetFieldCount(), 0);

    const StatsReport two = TwoKinds();
    EXPECT_EQ(two.records[1].fieldIds, (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(two.records[2].parent, 1);
    EXPECT_EQ(two.records[2].fieldIds, (std::vector<int32_t>{6, 7}));

    Net::StatsRecordDef kind;
    ASSERT_TRUE(two.GetRecord(kind, 2));
    EXPECT_EQ(kind.name, "C");
    // A failed lookup resets the result instead of leaving it alone: `kind` held "C" from the call
    // before and must come back empty with ids of -1.
    EXPECT_FALSE(two.GetRecord(kind, 3));
    EXPECT_EQ(kind.id, -1);
    EXPECT_EQ(kind.parent, -1);
    EXPECT_TRUE(kind.name.empty() && kind.fieldIds.empty());
    Net::StatsFieldDef field;
    // GetField takes the id first and the result second, the other way round from GetRecord.
    ASSERT_TRUE(two.GetField(4, field));
    EXPECT_EQ(field.record, 1);
    EXPECT_EQ(field.type, StatsReport::kTypeString);
    EXPECT_FALSE(two.GetField(8, field));
    EXPECT_EQ(field.id, -1);
    EXPECT_EQ(field.record, -1);
    EXPECT_EQ(field.type, StatsReport::kTypeReset);

    // Reset also clears the name and version, otherwise the bytes would not equal those of an
    // empty schema.
    StatsReport reset = TwoKinds();
    reset.Reset();
    EXPECT_EQ(Schema(reset), Bytes(16, 0));
}

TEST(StatsReportTest, ValueWireFormsAndText)
{
    struct Case
    {
        std::function<std::unique_ptr<StatsReport::FieldValue>()> make;
        Bytes wire;
        std::string text;
    };
    // The wire form is the bare value without its field id or type. 64-bit values go low word
    // first: -5'000'000'000 is 0xFFFFFFFED5FA0E00, so D5FA0E00 comes before FFFFFFFE. A float's
    // text is shortened to six digits, while its wire form keeps all the bits.
    const Case cases[] = {
        {[] { return std::make_unique<StatsReport::FieldValueInt>(1, -5); }, Le32(0xFFFFFFFBu),
         "-5"},
        {[] { return std::make_unique<StatsReport::FieldValueUnsignedInt>(1, 4000000000u); },
         Le32(4000000000u), "4000000000"},
        {[] { return std::make_unique<StatsReport::FieldValueFloat>(1, 1.0f / 3.0f); },
         Le32(0x3EAAAAABu), "0.333333"},
        {[] { return std::make_unique<StatsReport::FieldValueString>(1, "ash fields"); },
         Text("ash fields"), "ash fields"},
        {[] { return std::make_unique<StatsReport::FieldValueInt64>(1, -5'000'000'000LL); },
         Concat({Le32(0xD5FA0E00u), Le32(0xFFFFFFFEu)}), "-5000000000"},
        {[]
         {
             return std::make_unique<StatsReport::FieldValueUnsignedInt64>(
                 1, std::numeric_limits<uint64_t>::max());
         },
         Bytes(8, 0xFF), "18446744073709551615"},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<StatsReport::FieldValue> value = c.make();
        MessageBuffer out;
        ASSERT_TRUE(value->Write(out)) << c.text;
        EXPECT_EQ(out.GetBytes(), c.wire) << c.text;
        EXPECT_EQ(value->ToString(), c.text);

        // A blank value of the same type must take on the text purely from the bytes, which checks
        // Read without relying on Write.
        std::unique_ptr<StatsReport::FieldValue> back = StatsReport::NewValue(value->GetType(), 1);
        MessageBuffer in(c.wire);
        ASSERT_TRUE(back->Read(in)) << c.text;
        EXPECT_EQ(back->ToString(), c.text);

        const Bytes cut(c.wire.begin(), c.wire.end() - 1);
        MessageBuffer shortIn(cut);
        // A failed read puts the position back to the start. For the string this matters most: its
        // length, 10, can be read, and only then do the 9 remaining characters prove too few.
        EXPECT_FALSE(back->Read(shortIn)) << c.text;
        EXPECT_EQ(shortIn.GetPosition(), 0u) << c.text;
    }
    EXPECT_EQ(StatsReport::NewValue(StatsReport::kTypeReset, 0), nullptr);
    MessageBuffer out;
    EXPECT_FALSE(
        StatsReport::FieldValueString(0, std::string(StatsReport::kMaxCount + 1, 'x')).Write(out));
}

// Fills TwoKinds: A(a1=7), B(count=2, label="hi") with C(x=1.5), C(id=9), then B with no values.
void FillTree(StatsReport& report)
{
    // A null parent makes a top-level row, any other parent a child of that row. The report keeps
    // the nodes; the pointers here only serve to add values and children.
    Net::StatsRecordNode* a = report.NewNode(0, nullptr);
    a->values.push_back(std::make_unique<StatsReport::FieldValueInt>(1, 7));
    Net::StatsRecordNode* b = report.NewNode(1, nullptr);
    b->values.push_back(std::make_unique<StatsReport::FieldValueUnsignedInt>(3, 2u));
    b->values.push_back(std::make_unique<StatsReport::FieldValueString>(4, "hi"));
    // Two rows of the same kind under one parent are allowed, and each may hold just some of its
    // kind's fields.
    report.NewNode(2, b)->values.push_back(std::make_unique<StatsReport::FieldValueFloat>(6, 1.5f));
    report.NewNode(2, b)->values.push_back(
        std::make_unique<StatsReport::FieldValueUnsignedInt64>(7, 9u));
    report.NewNode(1, nullptr);
}

const Bytes& TreeRecord()
{
    // A row is its kind, a count of values, each as field id and value, then a count of children
    // followed by the children themselves. The 64-bit 9 of the second C takes two words, so the
    // last zero on that line is its child count.
    static const Bytes bytes = Concat({
        Le32(3),                                                            // top-level rows
        Le32(0), Le32(1), Le32(1), Le32(7),           Le32(0),              // A
        Le32(1), Le32(2), Le32(3), Le32(2),           Le32(4), Text("hi"),  // B
        Le32(2),                                                            // its children
        Le32(2), Le32(1), Le32(6), Le32(0x3FC00000u), Le32(0),              // C
        Le32(2), Le32(1), Le32(7), Le32(9),           Le32(0), Le32(0),     // C
        Le32(1), Le32(0), Le32(0),                                          // B, empty
    });
    return bytes;
}

TEST(StatsReportTest, ValueTreeAndRecordForm)
{
    StatsReport report = TwoKinds();
    FillTree(report);
    ASSERT_EQ(report.roots.size(), 3u);
    Net::StatsRecordNode& b = *report.roots[1];
    ASSERT_EQ(b.children.size(), 2u);
    EXPECT_EQ(b.children[0]->parent, &b);
    EXPECT_EQ(StatsReport::FindValue(b, 4)->ToString(), "hi");
    // Field 5 belongs to B in the schema but was given no value, so the lookup finds nothing.
    EXPECT_EQ(StatsReport::FindValue(b, 5), nullptr);

    MessageBuffer out;
    ASSERT_TRUE(Net::WriteRecord(out, report));
    EXPECT_EQ(out.GetBytes(), TreeRecord());

    // Read back against the schema read back: the same bytes again.
    StatsReport decoded;
    const Bytes schema = Schema(report);
    MessageBuffer schemaIn(schema);
    // The schema is read first, into the same report: ReadRecord needs it to know that, say, field
    // 4 is text and field 7 is eight bytes long.
    ASSERT_TRUE(Net::ReadSchema(schemaIn, decoded));
    EXPECT_EQ(Schema(decoded), schema);
    MessageBuffer recordIn(TreeRecord());
    ASSERT_TRUE(Net::ReadRecord(recordIn, decoded));
    MessageBuffer again;
    ASSERT_TRUE(Net::WriteRecord(again, decoded));
    EXPECT_EQ(again.GetBytes(), TreeRecord());

    // Clears the row in place; it stays in the list of roots until DeleteNodes, after which `b` no
    // longer refers to anything.
    StatsReport::ClearNode(b);
    EXPECT_EQ(b.record, -1);
    EXPECT_TRUE(b.values.empty() && b.children.empty());
    StatsReport::DeleteNodes(report.roots);
    EXPECT_TRUE(report.roots.empty());
}

TEST(StatsReportTest, ReadersRefuseBadInput)
{
    const StatsReport schema = TwoKinds();
    const Bytes schemaBytes = Schema(schema);
    const Bytes& record = TreeRecord();
    // Builds one row from values that already contain their field ids. `children` is only the
    // count; the child rows must be appended by the caller, as the "infinite float" case does.
    auto row = [](uint32_t kind, std::initializer_list<Bytes> values, uint32_t children)
    {
        Bytes out = Concat({Le32(kind), Le32(static_cast<uint32_t>(values.size()))});
        for (const Bytes& value : values)
        {
            out.insert(out.end(), value.begin(), value.end());
        }
        return Concat({out, Le32(children)});
    };
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Each case breaks one rule and keeps the rest valid. The infinite float, for example, sits in
    // a C row properly nested under a B, so only the value 0x7F800000 can be the reason for
    // refusal.
    const Case records[] = {
        {"truncated", Bytes(record.begin(), record.end() - 1)},
        {"trailing bytes", Concat({record, Bytes{0}})},
        {"unknown kind", Concat({Le32(1), row(3, {}, 0)})},
        {"child kind at top level", Concat({Le32(1), row(2, {}, 0)})},
        {"field of another kind", Concat({Le32(1), row(0, {Concat({Le32(3), Le32(1)})}, 0)})},
        {"unknown field", Concat({Le32(1), row(0, {Concat({Le32(99), Le32(1)})}, 0)})},
        {"a field twice",
         Concat({Le32(1), row(0, {Concat({Le32(1), Le32(1)}), Concat({Le32(1), Le32(2)})}, 0)})},
        {"infinite float",
         Concat({Le32(1), row(1, {}, 1), row(2, {Concat({Le32(6), Le32(0x7F800000u)})}, 0)})},
        {"row count beyond the bytes", Le32(1000)},
        {"text beyond the bytes",
         Concat({Le32(1), row(1, {Concat({Le32(4), Le32(50), Bytes{'h'}})}, 0)})},
        {"empty", {}},
    };
    for (const Case& c : records)
    {
        StatsReport decoded = TwoKinds();
        MessageBuffer in(c.bytes);
        EXPECT_FALSE(Net::ReadRecord(in, decoded)) << c.what;
        // Rows read before the fault must not remain. In "trailing bytes" all three rows are fine,
        // and the extra byte still leaves the report without any.
        EXPECT_TRUE(decoded.roots.empty()) << c.what;
    }

    Bytes badType = schemaBytes;
    // The offset is 26: 8 bytes for "AFL2" with its length, 4 for the version, 4 for the field
    // count, 4 for the id and 6 for "a0" with its length.
    badType[4 + 4 + 4 + 4 + 4 + 4 + 2] =
        6;  // field 0's type: after "AFL2", version, count, id, "a0"
    // The last three cases concern links between the tables: a parent must come before its child,
    // so kind 0 cannot name kind 1; and a field must be listed by exactly the kind it names, so
    // neither a listing under kind 1 for a field of kind 0 nor a missing one passes.
    const Case schemas[] = {
        {"truncated", Bytes(schemaBytes.begin(), schemaBytes.end() - 1)},
        {"trailing bytes", Concat({schemaBytes, Bytes{0}})},
        {"type 6", badType},
        {"field count beyond the bytes", Concat({Text("X"), Le32(0), Le32(60000), Le32(0)})},
        {"kind nested under a later kind",
         Concat({Text("X"), Le32(0), Le32(0), Le32(2), Le32(0), Text("a"), Le32(1), Le32(0),
                 Le32(1), Text("b"), Le32(0xFFFFFFFEu), Le32(0)})},
        {"field listed by another kind",
         Concat({Text("X"), Le32(0), Le32(1), Le32(0), Text("f"), Bytes{0}, Le32(0), Le32(2),
                 Le32(0), Text("a"), Le32(0xFFFFFFFEu), Le32(0), Le32(1), Text("b"),
                 Le32(0xFFFFFFFEu), Le32(1), Le32(0)})},
        {"field not listed",
         Concat({Text("X"), Le32(0), Le32(1), Le32(0), Text("f"), Bytes{0}, Le32(0), Le32(1),
                 Le32(0), Text("a"), Le32(0xFFFFFFFEu), Le32(0)})},
    };
    for (const Case& c : schemas)
    {
        StatsReport decoded;
        MessageBuffer in(c.bytes);
        EXPECT_FALSE(Net::ReadSchema(in, decoded)) << c.what;
        // Neither count can be negative, so a sum of 0 shows that a refused schema leaves no
        // fields and no kinds behind.
        EXPECT_EQ(decoded.GetFieldCount() + decoded.GetRecordCount(), 0) << c.what;
    }
}
}  // namespace
