#pragma once

// The platform statistics service of a run without an online one (tests, offline runs): a
// report's post job keeps the report here and finishes accepted at its first step. Nothing
// leaves the machine. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/serviceinterface.h"

namespace Net
{
class MemoryStatsService : public StatsService
{
public:
    // A report as its post job received it.
    struct Received
    {
        std::vector<uint8_t> schema;
        std::vector<uint8_t> record;
        std::string name;
        uint32_t version = 0;
        uint32_t crc = 0;
    };

    // A job that, stepped, adds the report to GetReceived and finishes accepted.
    OwnedJob Create_PostStatsAsync(const uint8_t* schema, uint32_t schemaLength,
                                   const uint8_t* record, uint32_t recordLength,
                                   const std::string& name, uint32_t version,
                                   uint32_t crc) override;

    // In the order the jobs ran.
    const std::vector<Received>& GetReceived() const { return m_received; }
    void Keep(Received report) { m_received.push_back(std::move(report)); }

private:
    std::vector<Received> m_received;
};
}  // namespace Net
