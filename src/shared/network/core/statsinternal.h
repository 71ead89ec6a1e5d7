#pragma once

// The network manager's statistics object: it builds one report at a time in three phases
// (name, schema, rows) and keeps the submitted ones until the platform's statistics service
// has made their post job, which runs on the job driver; the outcome of each submission can
// be asked for. Without a service or driver, or when the service makes no job, a submitted
// report stays kept and PostSubmittedReports tries again. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/internal/interfaces/statsreport.h"

namespace Net
{
class AsyncJobDriver;
class PostStatsAsync;
class StatsService;

class StatsInternal : public StatsInterface, public NetworkMemoryPool
{
public:
    // The phases of the report being built.
    static constexpr int32_t kPhaseSchema = 0;  // defining tables and fields
    static constexpr int32_t kPhaseRows = 1;    // schema finished, filling rows
    static constexpr int32_t kPhaseNoName = 2;  // no name yet (also after a reset)

    // Both may be null (nothing is posted then); neither is owned, both outlive the object.
    StatsInternal(StatsService* service, AsyncJobDriver* driver);
    ~StatsInternal() override;
    StatsInternal(const StatsInternal&) = delete;
    StatsInternal& operator=(const StatsInternal&) = delete;

    // StatsInterface
    uint32_t GetServiceValue() override { return m_serviceValue; }
    bool BeginReport(uint64_t reportID) override;
    bool SetReportName(const std::string& name, uint32_t version) override;
    int32_t AddTable(int32_t parent, const std::string& name) override;
    int32_t AddField(int32_t table, const std::string& name, int32_t type) override;
    bool FinishSchema(uint32_t& crc) override;
    bool BeginRow(int32_t table) override;
    bool SetUnsignedInt64(int32_t field, uint64_t value) override;
    bool SetInt64(int32_t field, int64_t value) override;
    bool SetString(int32_t field, const std::string& value) override;
    bool SetFloat(int32_t field, float value) override;
    bool SetUnsignedInt(int32_t field, uint32_t value) override;
    bool SetInt(int32_t field, int32_t value) override;
    bool EndRow() override;
    bool EndReport(bool submit) override;
    void SetServiceValue(uint32_t value) override { m_serviceValue = value; }
    uint32_t GetLastSubmission() const override { return m_lastSubmission; }
    PostState GetPostState(uint32_t submission) override;

    // Asks the service for a post job of every kept report, in order; the jobs made.
    int32_t PostSubmittedReports();
    // The reports kept for posting.
    size_t GetSubmittedCount() const { return m_submitted.size(); }
    // The report being built (null without one), its phase and its schema's bytes.
    const StatsReport* GetReport() const { return m_current.report.get(); }
    int32_t GetPhase() const { return m_current.phase; }
    const std::vector<uint8_t>& GetSchemaBytes() const { return m_current.schema; }

private:
    // A report and its building state.
    struct ReportBlock
    {
        uint64_t reportID = ~uint64_t{0};
        std::unique_ptr<StatsReport> report;
        int32_t phase = kPhaseNoName;
        uint32_t schemaCRC = 0;
        std::vector<uint8_t> schema;  // the bytes the CRC covers
        StatsRecordNode* currentRow = nullptr;
        uint32_t submission = 0;
    };
    // A submission whose post job was made: its job until it finishes, then its outcome.
    struct PostRecord
    {
        uint32_t submission = 0;
        std::unique_ptr<PostStatsAsync> job;
        PostState state = kPostRunning;
    };

    // The open row's checks for a value of `type` to `field`; the row, or null.
    StatsRecordNode* RowForValue(int32_t field, int32_t type) const;
    template <class Value, typename T>
    bool SetValue(int32_t field, int32_t type, T value);
    void ResetBlock();
    // Asks the service for the report's post job; false when there is none.
    bool Post(ReportBlock& block);
    // Records the outcome of the finished post jobs and frees them.
    void ReapPosts();

    StatsService* m_service;
    AsyncJobDriver* m_driver;
    uint32_t m_serviceValue = 0;
    ReportBlock m_current;
    std::vector<ReportBlock> m_submitted;  // owns their reports
    std::vector<PostRecord> m_posts;
    uint32_t m_lastSubmission = 0;
};
}  // namespace Net
