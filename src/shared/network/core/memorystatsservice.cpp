/*
 * Turns each statistics report into a job that, when processed, appends the report to the owning
 * service's list and marks itself accepted. Creating a job records nothing, so the list follows
 * the order of processing, not of creation.
 */
#include "shared/network/core/memorystatsservice.h"

#include <span>

#include "shared/network/core/poststatsasync.h"

namespace Net
{
namespace
{
class MemoryPostStatsAsync : public PostStatsAsync
{
public:
    MemoryPostStatsAsync(MemoryStatsService& service, std::span<const uint8_t> schema,
                         std::span<const uint8_t> record, const std::string& name, uint32_t version,
                         uint32_t crc)
        : PostStatsAsync(schema, record, name, version, crc), m_service(service)
    {
    }

    JobState Process() override
    {
        // Nothing here looks for duplicates: two jobs with the same report leave two entries.
        m_service.Keep({GetSchema(), GetRecord(), GetReportName(), GetVersion(), GetCRC()});
        SetAccepted(true);
        return kJobFinished;
    }

private:
    // Held by reference, so the service has to outlive the jobs it creates.
    MemoryStatsService& m_service;
};
}  // namespace

OwnedJob MemoryStatsService::Create_PostStatsAsync(const uint8_t* schema, uint32_t schemaLength,
                                                   const uint8_t* record, uint32_t recordLength,
                                                   const std::string& name, uint32_t version,
                                                   uint32_t crc)
{
    return OwnedJob(new MemoryPostStatsAsync(*this, PostStatsAsync::BytesOf(schema, schemaLength),
                                             PostStatsAsync::BytesOf(record, recordLength), name,
                                             version, crc));
}
}  // namespace Net
