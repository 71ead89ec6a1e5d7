/*
 * Slides an entity from a start to an end point over a span of ticks, slowing towards the end,
 * then holds the override for a settling time. Start fixes the tick marks, Advance derives the
 * current and look-ahead points from the clock, and ApplyToEntity writes the current point to the
 * entity. Positions are computed from the tick and not accumulated, so MoveBy has to shift the end
 * points along with the current one.
 */
#include "game/gamemod/simulation/states/slidedynamicsoverride.h"

#include <algorithm>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/states/dynamicsoverridelistener.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"

void SlideDynamicsOverride::Setup(const Math::Vector3f& start, const Math::Vector3f& end,
                                  int32_t startTick, int32_t slideTicks, int32_t extraTicks)
{
    m_start = start;
    m_end = end;
    m_current = start;
    m_next = start;
    m_startTick = startTick;
    // Negative durations count as zero, which keeps start, moving end and total end in order.
    // Start 100 with 20 slide ticks and 5 extra gives 120 and 125.
    m_movingEndTick = startTick + std::max(slideTicks, 0);
    m_totalEndTick = m_movingEndTick + std::max(extraTicks, 0);
}

float SlideDynamicsOverride::Ease(float t)
{
    const float left = 1.0f - t;
    // Fast at first and flat at the end: t = 0.5 gives 1 - 0.25 = 0.75, so three quarters of the
    // way is covered in half the time.
    return 1.0f - left * left;
}

float SlideDynamicsOverride::ProgressAt(int32_t tick) const
{
    // A slide of no moving time is at its end at once.
    return m_movingEndTick == m_startTick ? 1.0f : TimeFraction(tick, m_startTick, m_movingEndTick);
}

float SlideDynamicsOverride::GetProgress() const
{
    return ProgressAt(Now());
}

void SlideDynamicsOverride::Start(const Math::Vector3f& start, const Math::Vector3f& end,
                                  int32_t movingTicks, int32_t settleTicks)
{
    Setup(start, end, Now(), movingTicks, settleTicks);
}

Math::Vector3f SlideDynamicsOverride::PositionAt(int32_t tick) const
{
    const float e = Ease(ProgressAt(tick));
    return {m_start.x + (m_end.x - m_start.x) * e, m_start.y + (m_end.y - m_start.y) * e,
            m_start.z + (m_end.z - m_start.z) * e};
}

bool SlideDynamicsOverride::IsFinished() const
{
    // Measured against the total end, so the override stays active through the settling ticks
    // after the movement is over.
    return Now() >= m_totalEndTick;
}

void SlideDynamicsOverride::Advance()
{
    const int32_t now = Now();
    m_current = PositionAt(now);
    // Looks two ticks ahead without passing the moving end. With the end at 120, tick 118 looks at
    // 120, while tick 119 uses its own position.
    const int32_t ahead = now + 1 < m_movingEndTick ? now + 2 : now;
    m_next = PositionAt(ahead);
    // Only the look-ahead point is put on the terrain; the current point keeps its interpolated
    // height. Without a world the interpolated height stays here too.
    m_next.y = g_World != nullptr
                   ? g_World->GetCollisionSystem().QueryTerrainHeight(m_next.x, m_next.z, 3)
                   : m_next.y;
}

bool SlideDynamicsOverride::MoveBy(const Math::Vector3f& position)
{
    // The height of the given position is ignored. With current x 4 and end x 10, a move to x 6
    // gives offset 2 and a new end of 12, so the rest of the slide runs parallel to the old path.
    const Math::Vector3f offset{position.x - m_current.x, 0.0f, position.z - m_current.z};
    for (Math::Vector3f* point : {&m_start, &m_end, &m_next, &m_current})
    {
        *point = {point->x + offset.x, point->y, point->z + offset.z};
    }
    if (m_listener != nullptr)
    {
        // Called once the points are shifted but before this override writes the new position to
        // the entity.
        m_listener->OnOverrideDisplaced(*this, position, offset);
    }
    ApplyToEntity();
    return true;
}

void SlideDynamicsOverride::ApplyToEntity()
{
    if (Entity* entity = GetEntity())
    {
        entity->SetPosition(m_current);
    }
}

void SlideDynamicsOverride::GetSyncToken(CRCBlock& block) const
{
    OverrideSyncToken token(block, "SlideDynamicsOverride");
    // The base values go inside this section and ahead of the slide's own; the order and the
    // labels are part of the token.
    DynamicsOverride::GetSyncToken(block);
    token.Vector("m_vStartPosition", m_start);
    token.Vector("m_vEndPosition", m_end);
    token.Vector("m_vNextPosition", m_next);
    token.Vector("m_vCurrentPosition", m_current);
    token.Value("m_startTick", m_startTick);
    token.Value("m_movingEndTick", m_movingEndTick);
    token.Value("m_totalEndTick", m_totalEndTick);
}
