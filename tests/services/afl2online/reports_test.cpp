// The service's HTTP side: its schema and record readers, the four requests under "/reports/"
// against the service in process (a plain HTTP client on 127.0.0.1), the report tables, the
// news feed, and the port announced at login.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/bytewriter.h"
#include "engine/base/crc.h"
#include "inprocessservice.h"
#include "rawclient.h"
#include "services/afl2online/statsreportreader.h"

namespace
{
using namespace Afl2Online;
using namespace SteamKit::Protocol;

// Bytes written by hand, field by field, in the schema's and the record's primitives.
class Bytes
{
public:
    // Like the other writers it returns the object itself, so a chain of calls reads in the order
    // of the bytes.
    Bytes& U8(uint8_t value)
    {
        return Do([&] { m_writer.WriteU8(value); });
    }
    Bytes& U32(uint32_t value)
    {
        return Do([&] { m_writer.WriteU32(value); });
    }
    Bytes& I32(int32_t value)
    {
        return Do([&] { m_writer.WriteI32(value); });
    }
    Bytes& U64(uint64_t value)
    {
        return Do([&] { m_writer.WriteU64(value); });
    }
    Bytes& I64(int64_t value)
    {
        return Do([&] { m_writer.WriteI64(value); });
    }
    Bytes& F32(float value)
    {
        return Do([&] { m_writer.WriteF32(value); });
    }
    // Puts a 32-bit length before the bytes, without a terminator, so "S" takes five bytes. Code
    // that patches a position in the output counts on this.
    Bytes& Str(const std::string& text)
    {
        return Do([&] { m_writer.WriteByteArray(text); });
    }
    // Returns a copy, so the text stays valid after a temporary Bytes at the head of a chain is
    // gone.
    std::string Text() const { return std::string(m_bytes.begin(), m_bytes.end()); }
    const std::vector<uint8_t>& Vector() const { return m_bytes; }

private:
    template <typename F>
    Bytes& Do(F write)
    {
        write();
        return *this;
    }
    // Has to stay above m_writer: members are initialised in declaration order, and the writer is
    // built on this vector.
    std::vector<uint8_t> m_bytes;
    base::ByteWriter m_writer{m_bytes};
};

struct TestField
{
    std::string name;
    // The type decides how a value is written in a record: 0 is a signed and 1 an unsigned 32-bit
    // number, 2 a float, 3 a text, 4 a signed and 5 an unsigned 64-bit number. Anything higher is
    // refused.
    uint8_t type = 0;
    // Position of the kind that owns the field. That kind must also list the field, so the two
    // statements have to agree.
    uint32_t record = 0;
};
struct TestKind
{
    std::string name;
    // Position of the enclosing kind, which must come earlier in the list. The default is -2 as a
    // signed number and marks a top-level kind.
    uint32_t parent = 0xFFFFFFFEu;
    // Positions in the schema's single field list, which all kinds share.
    std::vector<uint32_t> fields;
};

// A schema in its byte form; `fieldIds` and `kindIds` number the entries (their positions
// unless a case says otherwise).
std::string SchemaBytes(const std::string& name, uint32_t version,
                        const std::vector<TestField>& fields, const std::vector<TestKind>& kinds)
{
    Bytes bytes;
    // The layout is name, version and field count, then the fields, then the kind count and the
    // kinds. Nothing is checked here, so the refusal cases can build broken schemas with the same
    // helper.
    bytes.Str(name).U32(version).U32(static_cast<uint32_t>(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i)
    {
        // The id written is the loop index, as the reader demands that an id equals its position.
        // A case that needs a wrong id patches the finished bytes.
        bytes.U32(static_cast<uint32_t>(i)).Str(fields[i].name).U8(fields[i].type);
        bytes.U32(fields[i].record);
    }
    bytes.U32(static_cast<uint32_t>(kinds.size()));
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        bytes.U32(static_cast<uint32_t>(i)).Str(kinds[i].name).U32(kinds[i].parent);
        // The number of listed fields comes first, since the ids that follow have no end mark.
        bytes.U32(static_cast<uint32_t>(kinds[i].fields.size()));
        for (const uint32_t field : kinds[i].fields)
        {
            bytes.U32(field);
        }
    }
    return bytes.Text();
}

// "AFL2" version 3: a top-level "Match" (map, duration) holding "Player" rows (name, score,
// kills, steam id, gain): every value type once.
const std::vector<TestField> kMatchFields = {{"map", 3, 0},   {"duration", 1, 0}, {"name", 3, 1},
                                             {"score", 2, 1}, {"kills", 0, 1},    {"steam", 5, 1},
                                             {"gain", 4, 1}};
// Player has parent 0, the position of Match, and lists fields 2 to 6, the same ones that name
// kind 1 as their owner in kMatchFields.
const std::vector<TestKind> kMatchKinds = {{"Match", 0xFFFFFFFEu, {0, 1}},
                                           {"Player", 0, {2, 3, 4, 5, 6}}};

std::string MatchSchema()
{
    return SchemaBytes("AFL2", 3, kMatchFields, kMatchKinds);
}

// One match on "ridge" of 600 s with two players.
std::string MatchRecord()
{
    // A row is its kind, a value count, that many pairs of field id and value, a count of rows
    // below it, and then those rows in the same form. Each value is written in the width its
    // field's type asks for, because the record itself carries no types.
    Bytes bytes;
    bytes.U32(1);                                                    // top-level rows
    bytes.U32(0).U32(2).U32(0).Str("ridge").U32(1).U32(600).U32(2);  // Match, 2 values, 2 rows
    // The first player gives four of its five fields and the second, two lines down, only the
    // gain: a row may leave fields out.
    bytes.U32(1).U32(4).U32(2).Str("alice").U32(3).F32(12.5f).U32(4).I32(-3);
    bytes.U32(5).U64(0x0110000100000001ULL).U32(0);  // no rows below
    bytes.U32(1).U32(1).U32(6).I64(-7).U32(0);
    return bytes.Text();
}

// A view without a copy, so the string must outlive it. Passing a temporary is fine inside one
// call expression, as the temporary lives until that expression ends; storing the span of one is
// not.
std::span<const uint8_t> Span(const std::string& bytes)
{
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// Computes the checksum in one go from a start value of 0. The service compares it with its own
// over the uploaded body, so it must cover exactly the bytes that are sent.
uint32_t Crc(const std::string& bytes)
{
    return CRC32Update(0, bytes.data(), bytes.size());
}

TEST(StatsReportReaderTest, TheSchemasOfTheirFormRead)
{
    // A schema named T, version 3, one top-level kind R with one unsigned field F.
    const std::vector<uint8_t> example = {
        0x01, 0x00, 0x00, 0x00, 0x54, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x46, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x52, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ReportSchema schema;
    ASSERT_TRUE(ReadReportSchema(example, schema));
    EXPECT_EQ(schema.name, "T");
    EXPECT_EQ(schema.version, 3u);
    ASSERT_EQ(schema.fields.size(), 1u);
    EXPECT_EQ(schema.fields[0].name, "F");
    EXPECT_EQ(schema.fields[0].type, ReportFieldType::UnsignedInt);
    ASSERT_EQ(schema.records.size(), 1u);
    EXPECT_EQ(schema.records[0].name, "R");
    EXPECT_EQ(schema.records[0].parent, kTopLevelRecord);
    EXPECT_EQ(schema.records[0].fields, std::vector<uint32_t>{0});

    // The shortest schema that reads: four 32-bit zeros for an empty name, version 0, no fields
    // and no kinds. The object still holds T from above, so this also shows that a read replaces
    // the old content.
    const std::vector<uint8_t> empty(16, 0);
    ASSERT_TRUE(ReadReportSchema(empty, schema));
    EXPECT_TRUE(schema.name.empty() && schema.fields.empty() && schema.records.empty());

    ASSERT_TRUE(ReadReportSchema(Span(MatchSchema()), schema));
    EXPECT_EQ(schema.records[1].parent, 0);
    EXPECT_EQ(schema.records[1].fields, (std::vector<uint32_t>{2, 3, 4, 5, 6}));
    // Names of 128 bytes are the longest accepted; the next test has 129 refused.
    EXPECT_TRUE(ReadReportSchema(
        Span(SchemaBytes(std::string(128, 'n'), 1, {}, {{std::string(128, 'k'), 0xFFFFFFFEu, {}}})),
        schema));
}

TEST(StatsReportReaderTest, SchemasNotOfTheirFormAreRefused)
{
    // A schema of one field and one top-level kind R, where `listed` is what R claims to own. A
    // field and a list that disagree give most of the ownership cases.
    const auto withField = [](const TestField& field, std::vector<uint32_t> listed) {
        return SchemaBytes("S", 1, {field}, {{"R", 0xFFFFFFFEu, std::move(listed)}});
    };
    std::string badId = withField({"f", 0, 0}, {0});
    // The index skips the name's length (4), "S" (1), the version (4) and the field count (4).
    // Byte 13 is thus the low byte of the first id, which turns from 0 into 1.
    badId[4 + 1 + 4 + 4] = 1;  // the first field's id is not its position
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Apart from the sizes and counts, the rules are that each field is listed exactly once, by
    // the kind it names, and that a parent comes before its child. The second rule leaves no room
    // for cycles, as a parent's position is always the smaller one.
    const std::vector<Case> cases = {
        {"a type past 5", withField({"f", 6, 0}, {0})},
        {"a field id other than its position", badId},
        {"a field of a kind that does not exist", withField({"f", 0, 1}, {})},
        {"a field its kind does not list", withField({"f", 0, 0}, {})},
        {"a field listed twice", withField({"f", 0, 0}, {0, 0})},
        {"a listed field id past the fields", withField({"f", 0, 0}, {0, 1})},
        {"a field listed by another kind",
         SchemaBytes("S", 1, {{"f", 0, 0}}, {{"A", 0xFFFFFFFEu, {}}, {"B", 0, {0}}})},
        {"a parent that is the kind itself", SchemaBytes("S", 1, {}, {{"A", 0, {}}})},
        {"a parent after the kind",
         SchemaBytes("S", 1, {}, {{"A", 1, {}}, {"B", 0xFFFFFFFEu, {}}})},
        {"a negative parent other than -2", SchemaBytes("S", 1, {}, {{"A", 0xFFFFFFFFu, {}}})},
        {"a name of 129 bytes", SchemaBytes(std::string(129, 'n'), 1, {}, {})},
        {"a field name of 129 bytes", withField({std::string(129, 'f'), 0, 0}, {0})},
        {"a byte left over", MatchSchema() + '\0'},
        {"a field count past the bytes", Bytes().Str("S").U32(1).U32(65535).U32(0).Text()},
        {"a field count past 65535", Bytes().Str("S").U32(1).U32(65536).Text()},
        {"a body over 1 MiB", MatchSchema() + std::string(kMaxReportBodyBytes, '\0')},
    };
    for (const Case& c : cases)
    {
        ReportSchema schema;
        // A marker to show that a refused schema leaves the caller's object as it was.
        schema.name = "kept";
        EXPECT_FALSE(ReadReportSchema(Span(c.bytes), schema)) << c.what;
        EXPECT_EQ(schema.name, "kept") << c.what;
    }
    const std::string whole = MatchSchema();
    // Tries every proper prefix, from no bytes to all but the last, so input may end within any
    // number, text or list and is still refused.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        ReportSchema schema;
        EXPECT_FALSE(ReadReportSchema(Span(whole.substr(0, cut)), schema)) << "cut at " << cut;
    }
}

TEST(StatsReportReaderTest, ARecordReadsAsRowsAndValuesAsText)
{
    ReportSchema schema;
    ASSERT_TRUE(ReadReportSchema(Span(MatchSchema()), schema));
    ReportRecord record;
    ASSERT_TRUE(ReadReportRecord(schema, Span(MatchRecord()), record));
    // The nested rows come out as one flat list with each parent ahead of its rows: the match is
    // row 0 and its players are rows 1 and 2.
    ASSERT_EQ(record.rows.size(), 3u);
    EXPECT_EQ(record.rows[0].kind, 0u);
    // A parent is an index into the same list, so -1 stands for a top-level row, which has none.
    EXPECT_EQ(record.rows[0].parent, -1);
    EXPECT_EQ(record.rows[1].kind, 1u);
    EXPECT_EQ(record.rows[1].parent, 0);
    EXPECT_EQ(record.rows[2].parent, 0);
    std::vector<std::string> texts;
    for (const ReportValue& value : record.values)
    {
        // Joins row, field name and text into one string, so a single comparison covers the order
        // of the values, their owner and their formatting.
        texts.push_back(std::to_string(value.row) + ":" + schema.fields[value.field].name + "=" +
                        value.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"0:map=ridge", "0:duration=600", "1:name=alice",
                                               "1:score=12.5", "1:kills=-3",
                                               "1:steam=76561197960265729", "2:gain=-7"}));

    // A record without any rows is valid, and reading it clears the rows left from the match
    // above.
    EXPECT_TRUE(ReadReportRecord(schema, Span(Bytes().U32(0).Text()), record));
    EXPECT_TRUE(record.rows.empty());

    // The example of the format's description: a match "ash" of duration -2 holding a player
    // of level 9.
    ASSERT_TRUE(ReadReportSchema(
        Span(SchemaBytes("AFL2", 3, {{"Duration", 0, 0}, {"Name", 3, 0}, {"Level", 1, 1}},
                         {{"Match", 0xFFFFFFFEu, {0, 1}}, {"Player", 0, {2}}})),
        schema));
    const std::vector<uint8_t> example = {
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x61, 0x73, 0x68, 0x00, 0x00, 0x00, 0x00, 0xFE,
        0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
        0x00, 0x02, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_TRUE(ReadReportRecord(schema, example, record));
    ASSERT_EQ(record.rows.size(), 2u);
    ASSERT_EQ(record.values.size(), 3u);
    // Values keep the order of the record, not of the schema: Name is field 1 but was written
    // before Duration, field 0.
    EXPECT_EQ(record.values[0].text, "ash");
    EXPECT_EQ(record.values[1].text, "-2");
    EXPECT_EQ(record.values[2].text, "9");
    EXPECT_EQ(record.values[2].row, 1u);

    // Kinds nested as deep as the schema has kinds are read without recursion.
    constexpr uint32_t kDepth = 5000;
    std::vector<TestKind> chain;
    Bytes deep;
    deep.U32(1);
    for (uint32_t i = 0; i < kDepth; ++i)
    {
        chain.push_back({"K", i == 0 ? 0xFFFFFFFEu : i - 1, {}});
        // Each row has no values and one row below it, except the last, which has none. Kind i has
        // kind i - 1 as its parent, so the rows form a single chain.
        deep.U32(i).U32(0).U32(i + 1 < kDepth ? 1 : 0);
    }
    ASSERT_TRUE(ReadReportSchema(Span(SchemaBytes("Deep", 1, {}, chain)), schema));
    ASSERT_TRUE(ReadReportRecord(schema, Span(deep.Text()), record));
    EXPECT_EQ(record.rows.size(), kDepth);
    // The last row has index 4999, and its parent is the row just before it, 4998.
    EXPECT_EQ(record.rows.back().parent, kDepth - 2);
}

TEST(StatsReportReaderTest, RecordsThatDoNotFitTheirSchemaAreRefused)
{
    ReportSchema schema;
    ASSERT_TRUE(ReadReportSchema(Span(MatchSchema()), schema));
    // A top-level Match with `values` (count, then the bytes) and `rows` below it.
    const auto match = [](uint32_t count, const std::string& values, uint32_t children,
                          const std::string& rows) {
        // Splices ready-made bytes between the counts. `count` and `children` are taken as given
        // and not derived from the bytes, so a case can make them disagree.
        return Bytes().U32(1).U32(0).U32(count).Text() + values + Bytes().U32(children).Text() +
               rows;
    };
    // Gives a bare row of kind 1 without a leading row count, so it can only be placed in the
    // `rows` of a match.
    const auto player = [](uint32_t count, const std::string& values)
    { return Bytes().U32(1).U32(count).Text() + values + Bytes().U32(0).Text(); };
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Most cases break one rule on an otherwise sound record. The call substr(4) drops the count
    // of top-level rows, which leaves a bare Match row to put below another Match. Field 2 exists
    // but belongs to Player, while 7 is one past the last field id.
    const std::vector<Case> cases = {
        {"a kind that does not exist", Bytes().U32(1).U32(2).U32(0).U32(0).Text()},
        {"a top-level row of a nested kind", Bytes().U32(1).U32(1).U32(0).U32(0).Text()},
        {"a row below a kind that is not its parent",
         match(0, "", 1, match(0, "", 0, "").substr(4))},
        {"a field of another kind", match(1, Bytes().U32(2).Str("x").Text(), 0, "")},
        {"a field id past the fields", match(1, Bytes().U32(7).U32(0).Text(), 0, "")},
        {"a field given twice", match(2, Bytes().U32(1).U32(5).U32(1).U32(6).Text(), 0, "")},
        {"more values than the kind has fields",
         match(3, Bytes().U32(0).Str("a").U32(1).U32(5).U32(0).Str("b").Text(), 0, "")},
        {"a float that is not a number",
         match(0, "", 1, player(1, Bytes().U32(3).F32(std::nanf("")).Text()))},
        {"an infinite float",
         match(0, "", 1,
               player(1, Bytes().U32(3).F32(std::numeric_limits<float>::infinity()).Text()))},
        {"a text past the bytes", match(1, Bytes().U32(0).U32(100).Text() + "ri", 0, "")},
        {"a row count past the bytes", Bytes().U32(2).U32(0).U32(0).U32(0).Text()},
        {"a byte left over", MatchRecord() + '\0'},
        {"a body over 1 MiB", Bytes().U32(0).Text() + std::string(kMaxReportBodyBytes, '\0')},
    };
    for (const Case& c : cases)
    {
        ReportRecord record;
        // One row put in beforehand: if a refused record cleared or extended the list, the size
        // below would no longer be 1.
        record.rows.push_back({});
        EXPECT_FALSE(ReadReportRecord(schema, Span(c.bytes), record)) << c.what;
        EXPECT_EQ(record.rows.size(), 1u) << c.what;
    }
    const std::string whole = MatchRecord();
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        ReportRecord record;
        EXPECT_FALSE(ReadReportRecord(schema, Span(whole.substr(0, cut)), record))
            << "cut at " << cut;
    }
}

// The service in process and a plain HTTP client of its HTTP side.
class ReportServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(service.Start(error)) << error;
        ASSERT_NE(service.HttpPort(), 0);
        // Created after Start, because the port is known only once the service listens.
        client = std::make_unique<httplib::Client>("127.0.0.1", service.HttpPort());
    }

    // The name goes into the query as it is, without URL encoding, so a test can pass an encoded
    // form such as "%41FL2" itself.
    static std::string SchemaQuery(const std::string& name, uint32_t version, uint32_t crc)
    {
        return "?name=" + name + "&version=" + std::to_string(version) +
               "&crc=" + std::to_string(crc);
    }
    // The answer's header field, or "-" when the request failed or the field is missing.
    static std::string Field(const httplib::Result& result, const char* name)
    {
        // Refused requests also come with status 200 and report through a header, so this reads
        // Failure-Code just as it reads the success fields. Any other status gives "-".
        if (!result || result->status != 200 || !result->has_header(name))
        {
            return "-";
        }
        return result->get_header_value(name);
    }
    // The query is fixed to AFL2 version 3, so this suits only schemas that carry that name and
    // version; others are refused as not matching. Those tests build their own request.
    std::string UploadSchema(const std::string& bytes)
    {
        return Field(
            client->Put(("/reports/post_schema.php" + SchemaQuery("AFL2", 3, Crc(bytes))).c_str(),
                        bytes, "application/octet-stream"),
            "schema-id");
    }

    // Declared before the client, so the client is destroyed first and the service outlives its
    // connection.
    onlinetest::InProcessService service;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(ReportServerTest, ASchemaIsLookedUpUploadedOnceAndFoundByItsId)
{
    const std::string schema = MatchSchema();
    const std::string lookup = "/reports/get_schema_id.php" + SchemaQuery("AFL2", 3, Crc(schema));
    // An id of 0 means that the schema is not known yet. It is a normal answer, not a failure.
    EXPECT_EQ(Field(client->Get(lookup.c_str()), "schema-id"), "0");
    const std::string id = UploadSchema(schema);
    EXPECT_EQ(id, "1");
    EXPECT_EQ(Field(client->Get(lookup.c_str()), "schema-id"), id);
    // A known schema keeps its id; another version is another schema.
    EXPECT_EQ(UploadSchema(schema), id);
    // Only the version differs, but it is part of the bytes, so the checksum is computed anew from
    // this schema.
    const std::string other = SchemaBytes("AFL2", 4, kMatchFields, kMatchKinds);
    EXPECT_EQ(
        Field(client->Put(("/reports/post_schema.php" + SchemaQuery("AFL2", 4, Crc(other))).c_str(),
                          other, "application/octet-stream"),
              "schema-id"),
        "2");
    // The name is decoded from its URL form.
    EXPECT_EQ(
        Field(client->Get(
                  ("/reports/get_schema_id.php" + SchemaQuery("%41FL2", 3, Crc(schema))).c_str()),
              "schema-id"),
        id);
}

TEST_F(ReportServerTest, AReportIsStoredWithItsRowsAndValues)
{
    ASSERT_EQ(UploadSchema(MatchSchema()), "1");
    const httplib::Result result = client->Put("/reports/post_report.php?schemaID=1", MatchRecord(),
                                               "application/octet-stream");
    EXPECT_EQ(Field(result, "completed"), "1");
    EXPECT_FALSE(result->has_header("Failure-Code"));

    sqlite3* db = nullptr;
    // A second, read-only connection to the database file while the service is running: it sees
    // only what the service has committed.
    ASSERT_EQ(sqlite3_open_v2((service.DataFolder() + "/afl2online.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // Runs a query and returns one string per row, with columns joined by "|" and NULL shown as
    // "null", so a table can be compared with plain literals.
    const auto rows = [db](const char* sql)
    {
        std::vector<std::string> lines;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
            {
                const auto* text = sqlite3_column_text(statement, i);
                // The text is copied at once, since SQLite's pointer is valid only until the next
                // step or finalize.
                line += (i > 0 ? "|" : "") +
                        std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "null");
            }
            lines.push_back(line);
        }
        // Every statement has to be finalized before the sqlite3_close at the end, which refuses
        // to close while one is open.
        sqlite3_finalize(statement);
        return lines;
    };
    EXPECT_EQ(rows("SELECT id, schema, received FROM reports"),
              std::vector<std::string>{"1|1|1800000000"});
    // The reader's parent of -1 is stored as NULL, and the kind is stored by name, so the tables
    // can be read without the schema.
    EXPECT_EQ(rows("SELECT report, row, parent_row, record FROM report_rows ORDER BY row"),
              (std::vector<std::string>{"1|0|null|Match", "1|1|0|Player", "1|2|0|Player"}));
    // Ordering by rowid follows insertion, which is the order of the values in the record.
    EXPECT_EQ(
        rows("SELECT row, field, value FROM report_values WHERE report = 1 ORDER BY rowid"),
        (std::vector<std::string>{"0|map|ridge", "0|duration|600", "1|name|alice", "1|score|12.5",
                                  "1|kills|-3", "1|steam|76561197960265729", "2|gain|-7"}));
    // The length shows that the uploaded bytes are kept whole beside the name, version and
    // checksum.
    EXPECT_EQ(rows("SELECT id, name, version, crc, length(bytes) FROM report_schemas"),
              std::vector<std::string>{"1|AFL2|3|" + std::to_string(Crc(MatchSchema())) + "|" +
                                       std::to_string(MatchSchema().size())});
    sqlite3_close(db);
}

TEST_F(ReportServerTest, EachFailureAnswersItsCodeAlone)
{
    // With schema 1 in place, the cases that post to it fail because of their body and not because
    // of the id.
    ASSERT_EQ(UploadSchema(MatchSchema()), "1");
    const std::string schema = MatchSchema();
    // One byte short. The cases send the checksum of these cut bytes, so the request passes that
    // comparison and fails only when the schema is read.
    const std::string cut = schema.substr(0, schema.size() - 1);
    const std::string oversized(kMaxReportBodyBytes + 1, '\0');
    struct Case
    {
        const char* what;
        bool put;
        std::string target;
        std::string body;
        int code;
    };
    // The codes are 1 for a missing or malformed parameter, 2 for an unknown schema id, 3 for a
    // schema that does not read, 4 for one that differs from its query, 5 for a record that does
    // not read and 6 for a body that is too large. Size is judged before form: the oversized
    // record would not read either, yet it gets 6. The value 4294967296 is the first that needs
    // more than 32 bits.
    const std::vector<Case> cases = {
        {"a lookup without crc", false, "/reports/get_schema_id.php?name=AFL2&version=3", "", 1},
        {"a version not a number", false, "/reports/get_schema_id.php?name=AFL2&version=x3&crc=1",
         "", 1},
        {"a negative crc", false, "/reports/get_schema_id.php?name=AFL2&version=3&crc=-1", "", 1},
        {"a crc past 32 bits", false,
         "/reports/get_schema_id.php?name=AFL2&version=3&crc=4294967296", "", 1},
        {"a name given twice", false,
         "/reports/get_schema_id.php" + SchemaQuery("AFL2", 3, 1) + "&name=AFL3", "", 1},
        {"a name of 129 bytes", false,
         "/reports/get_schema_id.php" + SchemaQuery(std::string(129, 'n'), 3, 1), "", 1},
        {"a schema of another CRC", true,
         "/reports/post_schema.php" + SchemaQuery("AFL2", 3, Crc(schema) + 1), schema, 4},
        {"a schema of another name", true,
         "/reports/post_schema.php" + SchemaQuery("AFL3", 3, Crc(schema)), schema, 4},
        {"a schema of another version", true,
         "/reports/post_schema.php" + SchemaQuery("AFL2", 2, Crc(schema)), schema, 4},
        {"a schema that does not read", true,
         "/reports/post_schema.php" + SchemaQuery("AFL2", 3, Crc(cut)), cut, 3},
        {"a schema over 1 MiB", true, "/reports/post_schema.php" + SchemaQuery("AFL2", 3, 0),
         oversized, 6},
        {"a report of an unknown schema", true, "/reports/post_report.php?schemaID=99",
         MatchRecord(), 2},
        {"a report of schema 0", true, "/reports/post_report.php?schemaID=0", MatchRecord(), 2},
        {"a report without a schema id", true, "/reports/post_report.php", MatchRecord(), 1},
        {"a record that does not read", true, "/reports/post_report.php?schemaID=1",
         MatchRecord() + '\0', 5},
        {"a record over 1 MiB", true, "/reports/post_report.php?schemaID=1", oversized, 6},
        {"a level lookup without a name", false, "/reports/get_statslevel.php", "", 1},
    };
    for (const Case& c : cases)
    {
        const httplib::Result result =
            c.put ? client->Put(c.target.c_str(), c.body, "application/octet-stream")
                  : client->Get(c.target.c_str());
        // There must be an HTTP answer with status 200 even for a failure, as the outcome is told
        // by the header alone.
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, 200) << c.what;
        EXPECT_EQ(Field(result, "Failure-Code"), std::to_string(c.code)) << c.what;
        // A client looks for these fields to recognise success, so a failure must carry none of
        // them.
        for (const char* other : {"schema-id", "completed", "statslevel"})
        {
            EXPECT_FALSE(result->has_header(other)) << c.what << ": " << other;
        }
    }
    // Nothing was stored by the failures.
    EXPECT_EQ(Field(client->Get(
                        ("/reports/get_schema_id.php" + SchemaQuery("AFL2", 3, Crc(cut))).c_str()),
                    "schema-id"),
              "0");
    // The first path shows that the dot in the route stands for a dot only, the second that an
    // upload address does not answer a GET.
    for (const char* path : {"/reports/get_schema_idXphp", "/reports/post_schema.php"})
    {
        const httplib::Result unknown = client->Get(path);
        ASSERT_TRUE(unknown) << path;
        EXPECT_EQ(unknown->status, 404) << path;
    }
}

TEST_F(ReportServerTest, AStorageFailureAnswersItsCodeAndKeepsNothingOfTheReport)
{
    // The upload has to come before the tables are dropped; otherwise the report would fail with
    // code 2 for an unknown schema.
    ASSERT_EQ(UploadSchema(MatchSchema()), "1");
    // The values' table goes behind the service's back: the report's rows went in first.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((service.DataFolder() + "/afl2online.db").c_str(), &db), SQLITE_OK);
    // The service has the same file open, so a statement here waits up to two seconds for a lock
    // instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    const auto count = [db](const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        // Stays -1 when the query cannot run, so a missing table is not mistaken for an empty one.
        int64_t value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
        {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        return value;
    };
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE report_values", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(Field(client->Put("/reports/post_report.php?schemaID=1", MatchRecord(),
                                "application/octet-stream"),
                    "Failure-Code"),
              "7");
    // The report and its rows were written before the values failed, so zero in both tables means
    // that the whole report was rolled back.
    EXPECT_EQ(count("SELECT COUNT(*) FROM reports"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM report_rows"), 0);

    // With the schema table gone too, even a lookup fails. It must answer 7 and not the id 0,
    // which would tell the client to upload its schema.
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE report_rows; DROP TABLE reports; "
                           "DROP TABLE report_schemas",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(Field(client->Get(
                        ("/reports/get_schema_id.php" + SchemaQuery("AFL2", 3, Crc(MatchSchema())))
                            .c_str()),
                    "Failure-Code"),
              "7");
    sqlite3_close(db);
}

TEST_F(ReportServerTest, ReportsAndCallsOverTcpShareTheDatabaseAtOnce)
{
    ASSERT_EQ(UploadSchema(MatchSchema()), "1");
    constexpr int kPosters = 4;
    constexpr int kReportsEach = 5;
    std::vector<std::thread> posters;
    posters.reserve(kPosters);
    // Atomic because all posting threads add to it at the same time.
    std::atomic<int> completed{0};
    for (int i = 0; i < kPosters; ++i)
    {
        posters.emplace_back(
            [&]
            {
                // Each thread has its own client and so its own connection, which lets the
                // requests overlap instead of queueing on a shared one.
                httplib::Client own("127.0.0.1", service.HttpPort());
                for (int n = 0; n < kReportsEach; ++n)
                {
                    // The comparison binds tighter than +=, so each request adds 1 when completed
                    // and 0 otherwise. Threads only count; the checks are made on the main thread.
                    completed += Field(own.Put("/reports/post_report.php?schemaID=1", MatchRecord(),
                                               "application/octet-stream"),
                                       "completed") == "1";
                }
            });
    }
    onlinetest::RawClient raw;
    ASSERT_TRUE(raw.Connect(service.Port()));
    ASSERT_TRUE(raw.Login("alice"));
    int written = 0;
    // These writes run on the main thread while the posters are busy, so both sides of the service
    // use the database in the same period.
    for (int n = 0; n < 10; ++n)
    {
        const std::optional<FileAnswer> answer = raw.Call<FileAnswer>(
            FrameKind::FileWrite, FileWriteRequest{"f" + std::to_string(n), 0, true, "bytes"});
        written += answer && answer->result == FileResult::OK;
    }
    // All threads must have ended before `completed` is compared, and a thread that is still
    // joinable may not be destroyed.
    for (std::thread& poster : posters)
    {
        poster.join();
    }
    EXPECT_EQ(completed, kPosters * kReportsEach);
    EXPECT_EQ(written, 10);
    const std::optional<FileListAnswer> files =
        raw.Call<FileListAnswer>(FrameKind::FileList, FileListRequest{});
    ASSERT_TRUE(files);
    EXPECT_EQ(files->files.size(), 10u);
}

TEST_F(ReportServerTest, BodiesAreTakenAsBytesWhateverTheirContentTypeOrTransfer)
{
    // A form's content type does not make the body a form: not its text, not its size.
    std::vector<TestField> fields;
    for (uint32_t i = 0; i < 70; ++i)
    {
        // The number in front makes each name unique, and at 121 or 122 bytes they stay within the
        // limit of 128.
        fields.push_back({std::to_string(i) + std::string(120, 'f'), 3, 0});
    }
    std::vector<uint32_t> ids(fields.size());
    for (uint32_t i = 0; i < ids.size(); ++i)
    {
        ids[i] = i;
    }
    // Comes to 9760 bytes: 16 up to the field count, 9440 for the seventy fields and 304 for the
    // kind. The assertion below guards the size that this case depends on.
    const std::string wide = SchemaBytes("AFL2", 3, fields, {{"Form", 0xFFFFFFFEu, ids}});
    ASSERT_GT(wide.size(), 8192u);
    const char* form = "application/x-www-form-urlencoded";
    EXPECT_EQ(
        Field(client->Put(("/reports/post_schema.php" + SchemaQuery("AFL2", 3, Crc(wide))).c_str(),
                          wide, form),
              "schema-id"),
        "1");
    // A sound record whose one text looks like form data. If the body were parsed as a form, its
    // schemaID=9 would get mixed up with the id 1 of the query.
    const std::string record =
        Bytes().U32(1).U32(0).U32(1).U32(0).Str("a=b&schemaID=9").U32(0).Text();
    EXPECT_EQ(Field(client->Put("/reports/post_report.php?schemaID=1", record, form), "completed"),
              "1");
    // A multipart form is no record.
    const std::string parts =
        "--cut\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n" + record + "\r\n--cut--\r\n";
    EXPECT_EQ(Field(client->Put("/reports/post_report.php?schemaID=1", parts,
                                "multipart/form-data; boundary=cut"),
                    "Failure-Code"),
              "5");

    // A chunked body past 1 MiB is refused, and the connection goes on.
    const std::string piece(size_t{64} * 1024, '\0');
    // This form of Put takes no length, so the body goes out chunked and the service learns its
    // size only as the pieces arrive.
    const httplib::Result chunked = client->Put(
        "/reports/post_report.php?schemaID=1",
        [&](size_t offset, httplib::DataSink& sink)
        {
            // Ends once more than the limit is out: pieces start at offsets 0 to 1048576, which
            // makes 17 of them or 1114112 bytes.
            if (offset > kMaxReportBodyBytes)
            {
                sink.done();
                return true;
            }
            return sink.write(piece.data(), piece.size());
        },
        "application/octet-stream");
    EXPECT_EQ(Field(chunked, "Failure-Code"), "6");
    // Sent through the same client, so it shows that a refused body does not spoil the requests
    // after it.
    EXPECT_EQ(Field(client->Get("/reports/get_statslevel.php?name=AFL2"), "statslevel"), "1");
}

TEST_F(ReportServerTest, TheStatisticsLevelComesFromTheSeed)
{
    EXPECT_EQ(Field(client->Get("/reports/get_statslevel.php?name=AFL2"), "statslevel"), "1");
    // "%32" is the URL form of "2", so this asks for the same name as the line above.
    EXPECT_EQ(Field(client->Get("/reports/get_statslevel.php?name=AFL%32"), "statslevel"), "1");
    // A name without a level in the seed gives 0 and not a failure code; only a missing name is a
    // failure.
    EXPECT_EQ(Field(client->Get("/reports/get_statslevel.php?name=Other"), "statslevel"), "0");
}

// The feed is the file news.xml of the seed's folder as it is at each request: 404 while there
// is none, or when it is larger than the service serves.
TEST_F(ReportServerTest, TheNewsFeedIsTheFileBesideTheSeed)
{
    // Puts status, content type and body into one string, so a single comparison checks all three.
    // The 404 cases look only at the first four characters, as the rest of such an answer is not
    // fixed.
    const auto feed = [&]
    {
        const httplib::Result result = client->Get("/news/rss.xml");
        if (!result)
        {
            return std::string("no answer");
        }
        return std::to_string(result->status) + " " + result->get_header_value("Content-Type") +
               " " + result->body;
    };
    EXPECT_EQ(feed().substr(0, 4), "404 ");
    const std::string text = "<rss version=\"2.0\"><channel></channel></rss>\n";
    service.WriteBesideSeed("news.xml", text);
    EXPECT_EQ(feed(), "200 application/rss+xml " + text);
    // One byte over 1 MiB. The file replaces the one just served while the service keeps running,
    // so the change of answer also shows that no old copy is used.
    service.WriteBesideSeed("news.xml", std::string(1024 * 1024 + 1, ' '));
    EXPECT_EQ(feed().substr(0, 4), "404 ");
    const httplib::Result other = client->Get("/news/other.xml");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
}

TEST_F(ReportServerTest, TheLoginAnswerCarriesTheHttpPort)
{
    onlinetest::RawClient raw;
    ASSERT_TRUE(raw.Connect(service.Port()));
    const std::optional<HelloAnswer> hello = raw.Login("alice");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->httpPort, service.HttpPort());

    // A service without an HTTP side announces none.
    onlinetest::VirtualClock clock;
    testsupport::TempFolder folder;
    // Nothing runs this service in the background: it acts only when the test calls RunOnce.
    OnlineService bare(clock);
    // Port 0 lets the system choose a free one, which GetPort then reports. The two empty options
    // at the end leave the HTTP side out.
    ServiceOptions options{"127.0.0.1:0", folder.File("data"),
                           folder.Write("seed.txt", onlinetest::kTestSeed), std::nullopt,
                           std::nullopt};
    std::string error;
    ASSERT_TRUE(bare.Start(options, error)) << error;
    EXPECT_EQ(bare.GetHttpPort(), 0);
    onlinetest::RawClient other;
    ASSERT_TRUE(other.Connect(bare.GetPort()));
    // Sent with Send and not Login, which would wait for the answer on this very thread before
    // RunOnce could produce it. Connecting already works, because the system completes the
    // handshake for a listening socket before it is accepted.
    const uint32_t call = other.Send(FrameKind::Hello, HelloRequest{"bob", 4040});
    bare.RunOnce(0);  // accepts
    // The second round reads the waiting call and answers it, with up to 100 ms for the bytes to
    // arrive.
    bare.RunOnce(100);
    const std::optional<Frame> answer = other.Reply(call);
    HelloAnswer read;
    ASSERT_TRUE(answer && ReadBody(answer->body, read));
    EXPECT_EQ(read.result, CallResult::OK);
    // The login itself succeeds; port 0 is how the answer says that there is no HTTP side.
    EXPECT_EQ(read.httpPort, 0);
}
}  // namespace
