// The device's occlusion queries and its texture side limit.

#include <algorithm>
#include <atomic>

#include "engine/prismel/device.h"
#include "engine/prismel/gl/glbackend.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/occlusionquery.h"

namespace pm
{
OcclusionQuery::OcclusionQuery() = default;

OcclusionQuery::~OcclusionQuery()
{
    Device* device = Device::Instance();
    if (device == nullptr || device->m_serial != m_contextSerial)
    {
        return;  // its device, and with it any GL name, is gone
    }
    // Ending first clears the device's pointer to this object when it is the active query, so no
    // dangling pointer stays behind, and closes the GL query before its name is deleted.
    device->EndOcclusionQuery(*this);
    if (m_name != 0 && device->m_gl && gl::IsContextThread())
    {
        device->m_gl->DeleteQuery(m_name);
    }
}

uint64_t Device::NextSerial()
{
    // Serials are never reused while the process runs, so a query can tell its own device from a
    // later one, even one allocated at the same address.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

std::unique_ptr<OcclusionQuery> Device::CreateOcclusionQuery()
{
    auto query = std::make_unique<OcclusionQuery>();
    query->m_contextSerial = m_serial;
    return query;
}

bool Device::BeginOcclusionQuery(OcclusionQuery& query)
{
    if (query.m_contextSerial != m_serial)
    {
        // Made under a device that is gone: its state and GL name went with it.
        query.m_name = 0;
        query.m_active = false;
        query.m_pending = false;
        query.m_contextSerial = m_serial;
    }
    if (!m_inScene || m_activeQuery != nullptr || query.m_active ||
        (m_gl && !gl::IsContextThread()))
    {
        return false;
    }
    if (m_gl)
    {
        // The GL name is made at the first begin and kept for later ones, so creating a query
        // needs no GL context. A failure here returns before any state changes, and the next begin
        // tries again.
        if (query.m_name == 0)
        {
            query.m_name = m_gl->CreateQuery();
            if (query.m_name == 0)
            {
                return false;
            }
        }
        m_gl->BeginQuery(query.m_name);
    }
    query.m_active = true;
    // Beginning again drops a result that was never read; there is nothing to fetch until the next
    // end.
    query.m_pending = false;
    m_activeQuery = &query;
    return true;
}

void Device::EndOcclusionQuery(OcclusionQuery& query)
{
    // This check lets the destructor call in for a query that was never begun or has already
    // ended.
    if (m_activeQuery != &query || !query.m_active)
    {
        return;
    }
    if (m_gl && gl::IsContextThread())
    {
        m_gl->EndQuery();
    }
    query.m_active = false;
    query.m_pending = true;
    m_activeQuery = nullptr;
}

bool Device::GetOcclusionQueryResult(OcclusionQuery& query, bool& anySamplesPassed)
{
    if (query.m_contextSerial != m_serial || !query.m_pending)
    {
        return false;
    }
    if (m_gl)
    {
        // An answer that is not in yet leaves the query pending, so the caller can ask again
        // later. Once an answer is delivered, further calls return false until another begin and
        // end.
        if (!gl::IsContextThread() || !m_gl->GetQueryResult(query.m_name, anySamplesPassed))
        {
            return false;
        }
    }
    else
    {
        anySamplesPassed = true;
    }
    query.m_pending = false;
    return true;
}

int32_t Device::GetMaxTextureSide() const
{
    // A reported limit of zero or less counts as unknown and falls through to the engine's own
    // maximum.
    if (m_gl && m_gl->GetMaxTextureSize() > 0)
    {
        return std::min(m_gl->GetMaxTextureSize(), Texture::kMaxSide);
    }
    return Texture::kMaxSide;
}
}  // namespace pm
