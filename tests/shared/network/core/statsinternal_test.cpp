/*
 * Drives StatsInternal through the life of a report: begin, name, tables and fields, finished
 * schema, rows with values, then submit or drop. StatsFixture binds the object to an in-memory
 * service and a job driver, and its Define method brings a report with two tables to the row
 * stage. The tests check the answers of calls made in and out of order, the tree of rows that the
 * report holds, and the bytes the service receives. A submitted report reaches the service only
 * when the job driver is stepped, directly or through the network manager's Update.
 */
#include "shared/network/core/statsinternal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/crc.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/memorystatsservice.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/serviceinterface.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using Net::StatsInterface;
using Net::StatsInternal;

// Lowest byte first, whatever the byte order of the machine. Le32(0xFFFFFFFE) gives FE FF FF FF,
// the form in which the record below holds -2.
Bytes Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    // The parts are joined in argument order with nothing between them, so a length or a count has
    // to be passed as a part of its own.
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A statistics object over the in-memory service and its own job driver.
struct StatsFixture
{
    // Declared before stats, which keeps pointers to the service and the driver. Members are
    // destroyed in reverse order, so both outlive the object that points to them.
    Net::MemoryStatsService service;
    Net::AsyncJobDriver driver;
    StatsInternal stats{&service, &driver};

    // "AFL2" version 3: "Match" (0) with "Duration" (0, int) and "Name" (1, string), and its
    // child "Player" (1) with "Level" (2, unsigned int) and "Id" (3, unsigned 64-bit).
    void Define()
    {
        // A failed ASSERT leaves only Define, not the test that called it, so a test could go on
        // with a half-defined report.
        ASSERT_TRUE(stats.BeginReport(77));
        ASSERT_TRUE(stats.SetReportName("AFL2", 3));
        ASSERT_EQ(stats.AddTable(StatsInterface::kTopLevel, "Match"), 0);
        ASSERT_EQ(stats.AddField(0, "Duration", StatsInterface::kTypeInt), 0);
        ASSERT_EQ(stats.AddField(0, "Name", StatsInterface::kTypeString), 1);
        ASSERT_EQ(stats.AddTable(0, "Player"), 1);
        // Field indexes run through the whole report and don't restart per table. The first field
        // of "Player" is 2 because "Match" already took 0 and 1.
        ASSERT_EQ(stats.AddField(1, "Level", StatsInterface::kTypeUnsignedInt), 2);
        ASSERT_EQ(stats.AddField(1, "Id", StatsInterface::kTypeUnsignedInt64), 3);
        uint32_t crc = 0;
        ASSERT_TRUE(stats.FinishSchema(crc));
    }
};

TEST(StatsInternalTest, SchemaOfANamedReportAndItsCrc)
{
    StatsFixture f;
    ASSERT_TRUE(f.stats.BeginReport(1));
    ASSERT_TRUE(f.stats.SetReportName("AFL2", 3));
    uint32_t crc = 0;
    ASSERT_TRUE(f.stats.FinishSchema(crc));
    const Bytes expected = {0x04, 0x00, 0x00, 0x00, 0x41, 0x46, 0x4C, 0x32, 0x03, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(f.stats.GetSchemaBytes(), expected);
    // The CRC starts from 0 and covers the whole schema, so a change to any schema byte has to
    // show up here as well.
    EXPECT_EQ(crc, CRC32Update(0, expected.data(), expected.size()));
    // A report with a name but no tables may finish its schema and move on to rows.
    EXPECT_EQ(f.stats.GetPhase(), StatsInternal::kPhaseRows);
}

TEST(StatsInternalTest, OperationsOutsideTheirPhaseFail)
{
    struct Case
    {
        const char* what;
        std::function<void(StatsInternal&)> setUp;  // brings the object to the phase
        // Answers true when the operation went through, so the loop expects false. Calls that
        // return an index are compared with -1 for that reason: 0 is a valid index and would read
        // as a refusal.
        std::function<bool(StatsInternal&)> refused;
    };
    const auto none = [](StatsInternal&) {};
    // Leaves the report in the schema phase with table 0 and field 0. The cases therefore use 5, 3
    // and 1 as table indexes that don't exist.
    const auto named = [](StatsInternal& s)
    {
        s.BeginReport(1);
        s.SetReportName("R", 1);
        s.AddTable(StatsInterface::kTopLevel, "T");
        s.AddField(0, "f", StatsInterface::kTypeInt);
    };
    const auto unnamed = [](StatsInternal& s) { s.BeginReport(1); };
    // Builds on the named state and closes the schema, so rows are allowed but none is open.
    const auto finished = [named](StatsInternal& s)
    {
        named(s);
        uint32_t crc = 0;
        s.FinishSchema(crc);
    };
    const Case cases[] = {
        {"name without a report", none, [](StatsInternal& s) { return s.SetReportName("R", 1); }},
        {"table without a report", none,
         [](StatsInternal& s) { return s.AddTable(StatsInterface::kTopLevel, "T") != -1; }},
        {"row without a report", none, [](StatsInternal& s) { return s.BeginRow(0); }},
        {"end row without a report", none, [](StatsInternal& s) { return s.EndRow(); }},
        {"end without a report", none, [](StatsInternal& s) { return s.EndReport(false); }},
        {"second report", unnamed, [](StatsInternal& s) { return s.BeginReport(2); }},
        {"field before the name", unnamed,
         [](StatsInternal& s) { return s.AddField(0, "f", StatsInterface::kTypeInt) != -1; }},
        {"finish before the name", unnamed,
         [](StatsInternal& s)
         {
             uint32_t crc = 0;
             return s.FinishSchema(crc);
         }},
        {"name twice", named, [](StatsInternal& s) { return s.SetReportName("S", 2); }},
        {"row while defining", named, [](StatsInternal& s) { return s.BeginRow(0); }},
        {"unknown parent table", named, [](StatsInternal& s) { return s.AddTable(5, "U") != -1; }},
        {"field of an unknown table", named,
         [](StatsInternal& s) { return s.AddField(3, "g", StatsInterface::kTypeInt) != -1; }},
        {"field of type 6", named, [](StatsInternal& s) { return s.AddField(0, "g", 6) != -1; }},
        {"table after the schema", finished,
         [](StatsInternal& s) { return s.AddTable(StatsInterface::kTopLevel, "U") != -1; }},
        {"finish twice", finished,
         [](StatsInternal& s)
         {
             uint32_t crc = 0;
             return s.FinishSchema(crc);
         }},
        {"value without a row", finished, [](StatsInternal& s) { return s.SetInt(0, 1); }},
        {"end row without a row", finished, [](StatsInternal& s) { return s.EndRow(); }},
        {"row of an unknown table", finished, [](StatsInternal& s) { return s.BeginRow(1); }},
        {"submit before the schema", unnamed, [](StatsInternal& s) { return s.EndReport(true); }},
        // A name over the schema form's limit would post a cut schema.
        {"finish with an over-long name",
         [](StatsInternal& s)
         {
             // The results of the setup calls are ignored. What counts is that finishing is
             // refused later.
             s.BeginReport(1);
             s.SetReportName(std::string(65536, 'x'), 1);
         },
         [](StatsInternal& s)
         {
             uint32_t crc = 0;
             // Two conditions are joined here: finishing must fail, and the object must still be
             // in the schema phase afterwards. Either one going wrong makes the case answer true.
             return s.FinishSchema(crc) || s.GetPhase() != StatsInternal::kPhaseSchema;
         }},
    };
    for (const Case& c : cases)
    {
        // New objects for each case, so a phase or a submission left by one case can't influence
        // the next.
        Net::MemoryStatsService service;
        Net::AsyncJobDriver driver;
        StatsInternal stats(&service, &driver);
        c.setUp(stats);
        // The count is taken after the setup and before the refused call. Without a report there
        // is nothing to count and 0 stands in.
        const int32_t tables =
            stats.GetReport() != nullptr ? stats.GetReport()->GetRecordCount() : 0;
        EXPECT_FALSE(c.refused(stats)) << c.what;
        if (stats.GetReport() != nullptr)
        {
            // A refused AddTable must leave no record behind, which its return value alone would
            // not show.
            EXPECT_EQ(stats.GetReport()->GetRecordCount(), tables) << c.what;
        }
        EXPECT_EQ(stats.GetSubmittedCount(), 0u) << c.what;
    }
}

TEST(StatsInternalTest, TableIndexesAndTheRefusedParent)
{
    StatsFixture f;
    ASSERT_TRUE(f.stats.BeginReport(1));
    ASSERT_TRUE(f.stats.SetReportName("R", 1));
    EXPECT_EQ(f.stats.AddTable(StatsInterface::kTopLevel, "A"), 0);
    // The report answers 0 for a refused kind; the statistics object tells it from kind 0.
    EXPECT_EQ(f.stats.AddTable(7, "orphan"), -1);
    // Gets index 1: the refused "orphan" used up no number.
    EXPECT_EQ(f.stats.AddTable(0, "B"), 1);
    EXPECT_EQ(f.stats.AddTable(5, "C"), -1);
    EXPECT_EQ(f.stats.GetReport()->GetRecordCount(), 2);
    for (int32_t i = 0; i < 3; ++i)
    {
        // The fields of table 0 take 0, 1 and 2. Those of table 1 then go on with 3, 4 and 5.
        EXPECT_EQ(f.stats.AddField(0, "a" + std::to_string(i), StatsInterface::kTypeInt), i);
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(f.stats.AddField(1, "b" + std::to_string(i), StatsInterface::kTypeInt), 3 + i);
    }
}

TEST(StatsInternalTest, ValuesOncePerRowOfTheirTypeAndTable)
{
    StatsFixture f;
    f.Define();
    // Opens a "Match" row. Values go to the innermost open row, and a row of a child table can
    // open only inside a row of its parent.
    ASSERT_TRUE(f.stats.BeginRow(0));
    EXPECT_FALSE(f.stats.BeginRow(0));  // a top-level row inside a row
    EXPECT_TRUE(f.stats.SetInt(0, 312));
    EXPECT_FALSE(f.stats.SetInt(0, 313));        // the same field twice
    EXPECT_FALSE(f.stats.SetUnsignedInt(2, 4));  // a field of the child table
    ASSERT_TRUE(f.stats.BeginRow(1));
    EXPECT_FALSE(f.stats.SetInt(2, 4));  // type 1
    EXPECT_TRUE(f.stats.SetUnsignedInt(2, 4));
    EXPECT_FALSE(f.stats.SetString(3, "x"));
    // The value needs more than 32 bits, so it has to go through the 64-bit call.
    EXPECT_TRUE(f.stats.SetUnsignedInt64(3, 0xFFFFFFFF00000001ull));
    ASSERT_TRUE(f.stats.EndRow());
    ASSERT_TRUE(f.stats.BeginRow(1));
    // Field 2 was already set in the previous "Player" row. The once-only rule is per row, so it
    // is accepted again.
    EXPECT_TRUE(f.stats.SetUnsignedInt(2, 5));  // the next row of the same table
    ASSERT_TRUE(f.stats.EndRow());
    // This second EndRow closes the "Match" row; the one before it closed the "Player" row.
    ASSERT_TRUE(f.stats.EndRow());
    EXPECT_FALSE(f.stats.BeginRow(1));  // a child row with no row open
    EXPECT_FALSE(f.stats.EndRow());
    ASSERT_TRUE(f.stats.BeginRow(0));
    EXPECT_TRUE(f.stats.SetInt(0, 1));  // a new top-level row
    ASSERT_TRUE(f.stats.EndRow());

    const Net::StatsReport& report = *f.stats.GetReport();
    ASSERT_EQ(report.roots.size(), 2u);
    const Net::StatsRecordNode& match = *report.roots[0];
    // Only 312 is kept. The refused second value for field 0 and the refused child field left
    // nothing in the row.
    ASSERT_EQ(match.values.size(), 1u);
    EXPECT_EQ(match.values[0]->ToString(), "312");
    ASSERT_EQ(match.children.size(), 2u);
    EXPECT_EQ(match.children[0]->values.size(), 2u);
    EXPECT_EQ(match.children[1]->values[0]->ToString(), "5");
}

TEST(StatsInternalTest, DroppedReportThenANewOne)
{
    StatsFixture f;
    f.Define();
    // The row is left open on purpose: dropping a report doesn't require its rows to be ended.
    ASSERT_TRUE(f.stats.BeginRow(0));
    EXPECT_TRUE(f.stats.EndReport(false));
    EXPECT_EQ(f.stats.GetReport(), nullptr);
    EXPECT_EQ(f.stats.GetSubmittedCount(), 0u);
    // 0 means that nothing has been submitted. The first submission gets number 1.
    EXPECT_EQ(f.stats.GetLastSubmission(), 0u);
    EXPECT_TRUE(f.stats.BeginReport(78));
    EXPECT_EQ(f.stats.GetPhase(), StatsInternal::kPhaseNoName);
    EXPECT_TRUE(f.stats.GetReport()->roots.empty());
}

TEST(StatsInternalTest, SubmittedReportIsPostedWithItsRecord)
{
    StatsFixture f;
    f.stats.SetServiceValue(4);
    EXPECT_EQ(f.stats.GetServiceValue(), 4u);
    f.Define();
    // Copied while the report is still open, to compare with what the service receives after the
    // report has been handed over.
    const Bytes schema = f.stats.GetSchemaBytes();
    ASSERT_TRUE(f.stats.BeginRow(0));
    // Field 1 is set before field 0, so that the record can show that values keep the order of the
    // calls and are not sorted by index.
    ASSERT_TRUE(f.stats.SetString(1, "ash"));
    ASSERT_TRUE(f.stats.SetInt(0, -2));
    ASSERT_TRUE(f.stats.BeginRow(1));
    ASSERT_TRUE(f.stats.SetUnsignedInt(2, 9));
    ASSERT_TRUE(f.stats.EndRow());
    ASSERT_TRUE(f.stats.EndRow());
    ASSERT_TRUE(f.stats.EndReport(true));
    const uint32_t submission = f.stats.GetLastSubmission();
    EXPECT_EQ(submission, 1u);
    EXPECT_EQ(f.stats.GetPostState(submission), StatsInterface::kPostRunning);
    EXPECT_EQ(f.stats.GetSubmittedCount(), 0u);  // the job holds its copies
    EXPECT_TRUE(f.stats.BeginReport(2));         // the next report can start at once

    // One step is enough to run the post job. Until then the state is running and the service has
    // received nothing.
    f.driver.Step(false);
    EXPECT_EQ(f.stats.GetPostState(submission), StatsInterface::kPostAccepted);
    EXPECT_EQ(f.stats.GetPostState(submission + 1), StatsInterface::kPostUnknown);
    ASSERT_EQ(f.service.GetReceived().size(), 1u);
    const Net::MemoryStatsService::Received& received = f.service.GetReceived()[0];
    EXPECT_EQ(received.name, "AFL2");
    EXPECT_EQ(received.version, 3u);
    EXPECT_EQ(received.schema, schema);
    EXPECT_EQ(received.crc, CRC32Update(0, schema.data(), schema.size()));
    // Rows in their nesting, values in the order they were set.
    const Bytes record = Concat({Le32(1),
                                 Le32(0),
                                 Le32(2),
                                 Le32(1),
                                 Le32(3),
                                 {'a', 's', 'h'},
                                 Le32(0),
                                 Le32(0xFFFFFFFEu),
                                 Le32(1),
                                 Le32(1),
                                 Le32(1),
                                 Le32(2),
                                 Le32(9),
                                 Le32(0)});
    EXPECT_EQ(received.record, record);
}

TEST(StatsInternalTest, ReportWithoutAPostJobStaysKept)
{
    // The base service makes no job: the report waits in the submitted list.
    Net::StatsService base;
    Net::AsyncJobDriver driver;
    StatsInternal stats(&base, &driver);
    ASSERT_TRUE(stats.BeginReport(1));
    ASSERT_TRUE(stats.SetReportName("R", 1));
    uint32_t crc = 0;
    ASSERT_TRUE(stats.FinishSchema(crc));
    ASSERT_TRUE(stats.EndReport(true));
    EXPECT_EQ(stats.GetSubmittedCount(), 1u);
    EXPECT_EQ(stats.GetPostState(stats.GetLastSubmission()), StatsInterface::kPostQueued);
    // Trying again posts nothing, as the service still makes no job.
    EXPECT_EQ(stats.PostSubmittedReports(), 0);

    // With neither service nor driver the whole sequence still works, and the submitted report
    // simply stays queued.
    StatsInternal unbound(nullptr, nullptr);
    ASSERT_TRUE(unbound.BeginReport(1));
    ASSERT_TRUE(unbound.SetReportName("R", 1));
    ASSERT_TRUE(unbound.FinishSchema(crc));
    ASSERT_TRUE(unbound.EndReport(true));
    EXPECT_EQ(unbound.GetPostState(1), StatsInterface::kPostQueued);
}
TEST(StatsInternalTest, TheManagersReportReachesTheInMemoryPlatformService)
{
    // Without an online platform the service set keeps posted reports on this machine.
    ASSERT_NE(Net::NetworkManager::Create("AFL2", u"Ashfall II", 19, u"", nullptr, 0, nullptr),
              nullptr);
    Net::NetworkManagerInternal* manager = Net::NetworkManagerInternal::Get();
    // The cast gives null for any other kind of service, so the check below also proves which
    // service the manager chose.
    auto* service =
        dynamic_cast<Net::MemoryStatsService*>(manager->GetServiceSet()->GetStatsService());
    ASSERT_NE(service, nullptr);
    StatsInterface* stats = manager->GetStatsInterface();
    ASSERT_NE(stats, nullptr);
    ASSERT_TRUE(stats->BeginReport(5));
    ASSERT_TRUE(stats->SetReportName("AFL2", 3));
    uint32_t crc = 0;
    ASSERT_TRUE(stats->FinishSchema(crc));
    ASSERT_TRUE(stats->EndReport(true));
    // The manager's update runs the post job, so the test has no driver of its own to step.
    manager->Update();
    EXPECT_EQ(stats->GetPostState(stats->GetLastSubmission()), StatsInterface::kPostAccepted);
    ASSERT_EQ(service->GetReceived().size(), 1u);
    EXPECT_EQ(service->GetReceived()[0].crc, crc);
    // The service and the statistics interface were reached through the manager, so neither
    // pointer is used after this call.
    Net::NetworkManager::Destroy();
}
}  // namespace
