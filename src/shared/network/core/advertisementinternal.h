#pragma once

// The network manager's advertisement object: it keeps the local build's compatibility record
// for the matches it would advertise. Its job part is stepped by the service driver; nothing is
// advertised or listed without a platform advertisement service.

#include <optional>

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AdvertisementInternal : public AdvertisementInterface, public AsyncJob
{
public:
    AdvertisementInternal() : AsyncJob("AdvertisementInternal") {}
    void SetLocalVersion(const VersionRecord& record) override { m_version = record; }
    const VersionRecord* GetLocalVersion() const override
    {
        return m_version.has_value() ? &*m_version : nullptr;
    }
    JobState Process() override { return kJobWaiting; }

private:
    std::optional<VersionRecord> m_version;
};
}  // namespace Net
