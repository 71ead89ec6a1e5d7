#pragma once

// The statistics reports a test's reports reached the platform with: a statistics object over
// the in-memory platform service and its own job driver, and the received reports decoded
// back through the report readers into rows of named values.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/game/src/app/stats/statsvalue.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/memorystatsservice.h"
#include "shared/network/core/statsinternal.h"
#include "shared/network/internal/interfaces/statsreport.h"

namespace PostedReports
{
// A value by its field's type (the variant's index is the type), as the reports set them.
using Value = StatsValue::Value;

struct Row
{
    std::string table;
    int32_t parent = -1;  // the index of the enclosing row in Report::rows; -1 at top level
    std::map<std::string, Value> values;

    const Value* Find(const std::string& field) const
    {
        const auto found = values.find(field);
        return found != values.end() ? &found->second : nullptr;
    }
};

struct Report
{
    std::string name;
    uint32_t version = 0;
    uint32_t crc = 0;
    Net::StatsReport schema;
    std::vector<Row> rows;  // every row, parents before their children, in record order

    std::vector<const Row*> RowsOf(const std::string& table) const
    {
        std::vector<const Row*> out;
        for (const Row& row : rows)
        {
            if (row.table == table)
            {
                out.push_back(&row);
            }
        }
        return out;
    }
    // The field's value in the table's first row; null when it was not set.
    const Value* Find(const std::string& table, const std::string& field) const
    {
        const std::vector<const Row*> of = RowsOf(table);
        return of.empty() ? nullptr : of.front()->Find(field);
    }
};

inline Value ToValue(const Net::StatsReport::FieldValue& value)
{
    using R = Net::StatsReport;
    switch (value.GetType())
    {
        case R::kTypeInt:
            return static_cast<const R::FieldValueInt&>(value).value;
        case R::kTypeUnsignedInt:
            return static_cast<const R::FieldValueUnsignedInt&>(value).value;
        case R::kTypeFloat:
            return static_cast<const R::FieldValueFloat&>(value).value;
        case R::kTypeString:
            return static_cast<const R::FieldValueString&>(value).value;
        case R::kTypeInt64:
            return static_cast<const R::FieldValueInt64&>(value).value;
        default:
            return static_cast<const R::FieldValueUnsignedInt64&>(value).value;
    }
}

inline void Flatten(const Net::StatsReport& schema, const Net::StatsRecordNode& node,
                    int32_t parent, std::vector<Row>& rows)
{
    Row row;
    row.table = schema.records[static_cast<size_t>(node.record)].name;
    row.parent = parent;
    for (const auto& value : node.values)
    {
        row.values[schema.fields[static_cast<size_t>(value->fieldId)].name] = ToValue(*value);
    }
    rows.push_back(std::move(row));
    const int32_t index = static_cast<int32_t>(rows.size()) - 1;
    for (const auto& child : node.children)
    {
        Flatten(schema, *child, index, rows);
    }
}

// The received report decoded; a report that does not read fails the test.
inline Report Decode(const Net::MemoryStatsService::Received& received)
{
    Report report;
    report.name = received.name;
    report.version = received.version;
    report.crc = received.crc;
    MessageBuffer schemaIn(received.schema);
    MessageBuffer recordIn(received.record);
    const bool read =
        Net::ReadSchema(schemaIn, report.schema) && Net::ReadRecord(recordIn, report.schema);
    EXPECT_TRUE(read) << "the posted report of \"" << received.name << "\" does not read";
    for (const auto& root : report.schema.roots)
    {
        Flatten(report.schema, *root, -1, report.rows);
    }
    return report;
}

// A statistics object whose posts reach `service`.
struct Platform
{
    Net::MemoryStatsService service;
    Net::AsyncJobDriver driver;
    Net::StatsInternal stats{&service, &driver};

    // Runs the post jobs, then decodes every report received so far.
    std::vector<Report> Received()
    {
        driver.Step(false);
        std::vector<Report> out;
        for (const Net::MemoryStatsService::Received& received : service.GetReceived())
        {
            out.push_back(Decode(received));
        }
        return out;
    }
};
}  // namespace PostedReports
