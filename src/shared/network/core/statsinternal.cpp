/*
 * Builds one statistics report at a time and hands the finished ones to the platform's service as
 * post jobs. A report goes from name to schema to rows, and the building calls check the phase
 * first and refuse with false or -1 when out of turn. Ending with submit moves the whole block,
 * with its schema bytes and CRC, into the kept list and tries to post at once. The driver runs the
 * jobs, and their outcomes are collected only when reports are posted or a state is asked for.
 */
#include "shared/network/core/statsinternal.h"

#include <utility>

#include "engine/base/crc.h"
#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/poststatsasync.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
StatsInternal::StatsInternal(StatsService* service, AsyncJobDriver* driver)
    : m_service(service), m_driver(driver)
{
}

// Defined here because destroying the post records needs the complete PostStatsAsync, which the
// header only declares.
StatsInternal::~StatsInternal() = default;

void StatsInternal::ResetBlock()
{
    m_current = ReportBlock();
}

bool StatsInternal::BeginReport(uint64_t reportID)
{
    if (m_current.report != nullptr)
    {
        return false;
    }
    ResetBlock();
    m_current.reportID = reportID;
    m_current.report = std::make_unique<StatsReport>();
    return true;
}

bool StatsInternal::SetReportName(const std::string& name, uint32_t version)
{
    // The name can be set once: success leaves kPhaseNoName, so a second call is refused. The
    // phase numbers do not follow the order of use, which is 2, 0, 1.
    if (m_current.report == nullptr || m_current.phase != kPhaseNoName)
    {
        return false;
    }
    m_current.report->name = name;
    m_current.report->version = version;
    m_current.phase = kPhaseSchema;
    return true;
}

int32_t StatsInternal::AddTable(int32_t parent, const std::string& name)
{
    StatsReport* report = m_current.report.get();
    if (report == nullptr || m_current.phase != kPhaseSchema)
    {
        return -1;
    }
    // A refused kind answers 0 like the first kind: only a grown count tells success.
    const int32_t before = report->GetRecordCount();
    const int32_t id = report->AddRecord(parent, name);
    return report->GetRecordCount() == before + 1 ? id : -1;
}

int32_t StatsInternal::AddField(int32_t table, const std::string& name, int32_t type)
{
    StatsReport* report = m_current.report.get();
    // The type constants are taken as one unbroken range from kTypeInt to kTypeUnsignedInt64.
    if (report == nullptr || m_current.phase != kPhaseSchema || type < StatsReport::kTypeInt ||
        type > StatsReport::kTypeUnsignedInt64)
    {
        return -1;
    }
    return report->AddField(table, name, type);
}

bool StatsInternal::FinishSchema(uint32_t& crc)
{
    if (m_current.report == nullptr || m_current.phase != kPhaseSchema)
    {
        return false;
    }
    MessageBuffer schema;
    // A text or list over the form's limits would give a cut schema that no server reads.
    if (!WriteSchema(schema, *m_current.report))
    {
        return false;
    }
    schema.CopyBytes(m_current.schema);
    // The CRC covers exactly the bytes that Post later sends, so the two must be set together.
    m_current.schemaCRC = CRC32Update(0, m_current.schema.data(), m_current.schema.size());
    crc = m_current.schemaCRC;
    // From here AddTable and AddField refuse, which keeps the report in step with the schema bytes
    // just written.
    m_current.phase = kPhaseRows;
    return true;
}

bool StatsInternal::BeginRow(int32_t table)
{
    StatsReport* report = m_current.report.get();
    StatsRecordDef kind;
    if (report == nullptr || m_current.phase != kPhaseRows || !report->GetRecord(kind, table))
    {
        return false;
    }
    StatsRecordNode* open = m_current.currentRow;
    const int32_t openKind = open != nullptr ? open->record : StatsReport::kTopLevel;
    // Rows nest as their tables do. With B defined under A, a row of B opens only while a row of A
    // is the current one, and a top-level row only when no row is open.
    if (kind.parent != openKind)
    {
        return false;
    }
    m_current.currentRow = report->NewNode(table, open);
    return true;
}

// Gives the open row only if the field belongs to the row's table, has this type and has no value
// in the row yet. A second value for the same field is therefore refused, not overwritten.
StatsRecordNode* StatsInternal::RowForValue(int32_t field, int32_t type) const
{
    StatsFieldDef entry;
    StatsRecordNode* row = m_current.currentRow;
    if (m_current.report == nullptr || !m_current.report->GetField(field, entry) ||
        row == nullptr || row->record != entry.record ||
        StatsReport::FindValue(*row, field) != nullptr || entry.type != type)
    {
        return nullptr;
    }
    return row;
}

// Only the type constant is checked against the field's definition, so each setter must pair it
// with the matching Value class.
template <class Value, typename T>
bool StatsInternal::SetValue(int32_t field, int32_t type, T value)
{
    StatsRecordNode* row = RowForValue(field, type);
    if (row == nullptr)
    {
        return false;
    }
    row->values.push_back(std::make_unique<Value>(field, std::move(value)));
    return true;
}

bool StatsInternal::SetUnsignedInt64(int32_t field, uint64_t value)
{
    return SetValue<StatsReport::FieldValueUnsignedInt64>(field, StatsReport::kTypeUnsignedInt64,
                                                          value);
}

bool StatsInternal::SetInt64(int32_t field, int64_t value)
{
    return SetValue<StatsReport::FieldValueInt64>(field, StatsReport::kTypeInt64, value);
}

bool StatsInternal::SetString(int32_t field, const std::string& value)
{
    return SetValue<StatsReport::FieldValueString>(field, StatsReport::kTypeString, value);
}

bool StatsInternal::SetFloat(int32_t field, float value)
{
    return SetValue<StatsReport::FieldValueFloat>(field, StatsReport::kTypeFloat, value);
}

bool StatsInternal::SetUnsignedInt(int32_t field, uint32_t value)
{
    return SetValue<StatsReport::FieldValueUnsignedInt>(field, StatsReport::kTypeUnsignedInt,
                                                        value);
}

bool StatsInternal::SetInt(int32_t field, int32_t value)
{
    return SetValue<StatsReport::FieldValueInt>(field, StatsReport::kTypeInt, value);
}

bool StatsInternal::EndRow()
{
    if (m_current.report == nullptr || m_current.currentRow == nullptr)
    {
        return false;
    }
    // Closing a top-level row leaves null, after which the next row must again be of a top-level
    // table.
    m_current.currentRow = m_current.currentRow->parent;
    return true;
}

bool StatsInternal::EndReport(bool submit)
{
    if (m_current.report == nullptr)
    {
        return false;
    }
    // Only a report with a finished schema has the bytes a server can read.
    const bool kept = submit && m_current.phase == kPhaseRows;
    if (kept)
    {
        // Rows still open at this point are submitted as they stand; only the pointer into them is
        // dropped.
        m_current.currentRow = nullptr;
        // Numbers start at 1, so 0 never names a submission while the counter has not wrapped.
        m_current.submission = ++m_lastSubmission;
        m_submitted.push_back(std::move(m_current));
    }
    // Needed after the move too: plain members such as the phase keep their values in a moved-from
    // block.
    ResetBlock();
    if (kept)
    {
        PostSubmittedReports();
    }
    // A submit before the schema is finished drops the report and answers false; a wanted discard
    // answers true.
    return kept || !submit;
}

bool StatsInternal::Post(ReportBlock& block)
{
    if (m_service == nullptr || m_driver == nullptr)
    {
        return false;
    }
    MessageBuffer record;
    if (!WriteRecord(record, *block.report))
    {
        dbTracef("NET -- StatsInternal: report %u has rows over the record form's limits",
                 static_cast<unsigned>(block.submission));
        return false;
    }
    const std::vector<uint8_t>& bytes = record.GetBytes();
    OwnedJob job = m_service->Create_PostStatsAsync(
        block.schema.data(), static_cast<uint32_t>(block.schema.size()), bytes.data(),
        static_cast<uint32_t>(bytes.size()), block.report->name, block.report->version,
        block.schemaCRC);
    if (job == nullptr)
    {
        return false;
    }
    // Checked before ownership is released, so that a job of another kind is still freed by its
    // owner on return.
    auto* post = dynamic_cast<PostStatsAsync*>(job.get());
    if (post == nullptr)
    {
        dbTracef("NET -- StatsInternal: error, the service answered job %s, not a post job",
                 job->GetName().c_str());
        return false;
    }
    PostRecord entry;
    entry.submission = block.submission;
    entry.job.reset(static_cast<PostStatsAsync*>(job.release()));
    // The driver gets a plain pointer while the post record owns the job, so ReapPosts must not
    // free it before the driver has let go.
    m_driver->RegisterJob(post);
    m_posts.push_back(std::move(entry));
    return true;
}

int32_t StatsInternal::PostSubmittedReports()
{
    ReapPosts();
    int32_t made = 0;
    for (auto block = m_submitted.begin(); block != m_submitted.end();)
    {
        if (Post(*block))
        {
            ++made;
            // A posted report leaves the list at once; the others keep their order for the next
            // try.
            block = m_submitted.erase(block);
        }
        else
        {
            ++block;
        }
    }
    return made;
}

void StatsInternal::ReapPosts()
{
    for (PostRecord& post : m_posts)
    {
        // The driver lets a registered job go once it answered finished.
        if (post.job != nullptr && post.job->GetDriver() == nullptr)
        {
            // The outcome is read before the job is freed, and the record itself stays so that
            // GetPostState can still answer.
            post.state = post.job->IsAccepted() ? kPostAccepted : kPostRefused;
            post.job.reset();
        }
    }
}

StatsInterface::PostState StatsInternal::GetPostState(uint32_t submission)
{
    // Collects finished jobs first, otherwise a post that has ended would still be answered as
    // running.
    ReapPosts();
    for (const ReportBlock& block : m_submitted)
    {
        if (block.submission == submission)
        {
            return kPostQueued;
        }
    }
    for (const PostRecord& post : m_posts)
    {
        if (post.submission == submission)
        {
            return post.state;
        }
    }
    return kPostUnknown;
}
}  // namespace Net
