#pragma once

// The session manager: where the match and party sessions register, with the transport's
// settings. No session registers yet (the direct match keeps its own), so no network thread
// runs; it keeps the transport log value and the application's transport setting for the
// transport that will take them.

#include <cstdint>
#include <string>

#include "shared/network/core/networkmemorypool.h"

namespace Net
{
class SessionManager : public NetworkMemoryPool
{
public:
    explicit SessionManager(std::string transportLog) : m_transportLog(std::move(transportLog)) {}
    const std::string& GetTransportLog() const { return m_transportLog; }
    void SetTransportParameter(int32_t value) { m_transportParameter = value; }
    int32_t GetTransportParameter() const { return m_transportParameter; }

private:
    std::string m_transportLog;
    int32_t m_transportParameter = 0;
};
}  // namespace Net
