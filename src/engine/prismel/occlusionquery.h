#pragma once

// An occlusion query of the render device: whether any sample of the draws between its begin
// and end passed the depth test (GL: a GL_ANY_SAMPLES_PASSED query object, made at first use
// on the context thread). The null device has no frame: its queries finish at once and answer
// "visible". Made by Device::CreateOcclusionQuery; main thread.

#include <cstdint>

namespace pm
{
class OcclusionQuery
{
public:
    OcclusionQuery();
    ~OcclusionQuery();
    OcclusionQuery(const OcclusionQuery&) = delete;
    OcclusionQuery& operator=(const OcclusionQuery&) = delete;

    // Between a begin and its end.
    bool IsActive() const { return m_active; }
    // Ended and its answer not yet taken.
    bool IsPending() const { return m_pending; }

private:
    friend class Device;
    uint32_t m_name = 0;           // the GL query object (0: none yet)
    uint64_t m_contextSerial = 0;  // the context it was made under
    bool m_active = false;
    bool m_pending = false;
};
}  // namespace pm
