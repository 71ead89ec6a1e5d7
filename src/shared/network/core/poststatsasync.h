#pragma once

// The job that posts one finished statistics report: its own copies of the serialised schema
// and of the filled rows, the report's name, version and schema CRC. The platform's statistics
// service derives it and gives it its steps (the base has none to take); `IsAccepted` tells
// the report's owner, once the job has finished, whether the server took the report.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shared/network/core/asyncjob.h"

namespace Net
{
class PostStatsAsync : public AsyncJob
{
public:
    PostStatsAsync(std::span<const uint8_t> schema, std::span<const uint8_t> record,
                   std::string name, uint32_t version, uint32_t crc)
        : AsyncJob("PostStatsAsync"),
          m_schema(schema.begin(), schema.end()),
          m_record(record.begin(), record.end()),
          m_name(std::move(name)),
          m_version(version),
          m_crc(crc)
    {
    }

    // The bytes a service was handed as pointer and length (none for a null pointer).
    static std::span<const uint8_t> BytesOf(const uint8_t* data, uint32_t length)
    {
        return data != nullptr ? std::span<const uint8_t>(data, length)
                               : std::span<const uint8_t>();
    }

    const std::vector<uint8_t>& GetSchema() const { return m_schema; }
    const std::vector<uint8_t>& GetRecord() const { return m_record; }
    const std::string& GetReportName() const { return m_name; }
    uint32_t GetVersion() const { return m_version; }
    uint32_t GetCRC() const { return m_crc; }
    // Whether the report was accepted; false until then and after a failure.
    bool IsAccepted() const { return m_accepted; }

protected:
    void SetAccepted(bool accepted) { m_accepted = accepted; }

private:
    std::vector<uint8_t> m_schema;
    std::vector<uint8_t> m_record;
    std::string m_name;
    uint32_t m_version = 0;
    uint32_t m_crc = 0;
    bool m_accepted = false;
};
}  // namespace Net
