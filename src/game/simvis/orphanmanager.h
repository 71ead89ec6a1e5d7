#pragma once

// Orphan managers: the keepers of visuals that no simulation entity drives any more (ragdolls,
// broken-off pieces, debris) while the visual physics world moves them. A manager limits how
// many orphans live (the budget plus an overflow), how many it takes in one frame and how long
// each lives, and every three seconds, when there are more than the budget, culls the least
// valuable of those still moving. The ranking is stable: equal scores are culled in the order
// the orphans were put in, so a cull never depends on how a sort happened to shuffle them. Two
// process-wide managers exist: the general one and the rig one. Main thread only; presentation only
// (its generator is its own, seeded with 4).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/util/random.h"

class AnimatorVisual;

namespace Phy
{
class World;

class OrphanManager
{
public:
    // One orphan.
    struct Orphan
    {
        AnimatorVisual* visual = nullptr;
        float score = 0.0f;
        float age = 0.0f;       // seconds since it was taken
        float lifetime = 0.0f;  // seconds; not above kNoLifetime: lives until culled
    };

    static constexpr int32_t kInitialBudget = 100;
    // Lifetimes and cull periods at or below this never expire.
    static constexpr float kNoLifetime = 0.000001f;
    static constexpr float kCullPeriod = 2.999999f;
    // Score parts: hidden, and a piece whose half diagonal is below kTinyHalfDiagonal.
    static constexpr float kHiddenScore = 1000.0f;
    static constexpr float kTinyScore = 1000.0f;
    static constexpr float kTinyHalfDiagonal = 0.25f;

    // overflowRatio below 0 counts as 0; frameRatio is limited to 0..1; lifetime -1 (or not
    // above kNoLifetime) means no limit.
    OrphanManager(float overflowRatio, float frameRatio, float lifetime);
    virtual ~OrphanManager();
    OrphanManager(const OrphanManager&) = delete;
    OrphanManager& operator=(const OrphanManager&) = delete;

    // The two process-wide managers: general (0.2, 1.0, 16 s) and rig (0.33, 0.4, none).
    static OrphanManager& General();
    static OrphanManager& Rig();

    // Whether one more visual may be taken now: a budget, room under budget + overflow and
    // under this frame's limit, the manager enabled and the visual visible.
    bool CanTake(const AnimatorVisual* visual) const;
    // Records the visual with a lifetime of 0.75 to 1.25 times the manager's.
    void Take(AnimatorVisual* visual);
    // Releases the visual's physics and drops its record (the visual lives on); false when no
    // record holds it. Used when the visualisation manager removes the visual.
    bool LetGo(AnimatorVisual* visual);
    // Every orphan's physics released and its visual destroyed.
    void ReleaseAll();
    // Once a frame: expiry by age, or a cull every kCullPeriod seconds while over budget. A
    // negative, infinite or NaN dt only opens the next frame's takes.
    void Update(float dt);

    // The world, and the budget it gives by default.
    void SetWorld(World* world, int32_t defaultBudget);
    World* GetWorld() const { return m_world; }
    // The budget with the overflow and the frame limit worked out again from it; a negative
    // budget counts as 0.
    void SetBudget(int32_t budget);
    int32_t GetBudget() const { return m_budget; }
    float GetOverflow() const { return m_overflow; }
    int32_t GetFrameLimit() const { return m_frameLimit; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    float GetLifetime() const { return m_lifetime; }

    size_t GetOrphanCount() const { return m_orphans.size(); }
    const std::vector<Orphan>& GetOrphans() const { return m_orphans; }
    // Visuals destroyed by culls and by expiry since construction.
    uint64_t GetCulledCount() const { return m_culled; }
    uint64_t GetExpiredCount() const { return m_expired; }

private:
    static float ScoreOf(const Orphan& orphan);
    // The visual's physics released and the visual destroyed.
    static void Destroy(AnimatorVisual* visual);
    void Cull();
    // Swap-with-last removal.
    void RemoveAt(size_t index);

    int32_t m_budget = kInitialBudget;
    World* m_world = nullptr;
    std::vector<Orphan> m_orphans;
    float m_elapsed = 0.0f;  // since the last cull
    float m_overflowRatio;
    float m_overflow;
    float m_lifetime;
    bool m_enabled = true;
    int32_t m_takenThisFrame = 0;
    float m_frameRatio;
    int32_t m_frameLimit;
    // Used during a cull only.
    // By ascending score, equal scores in the order they were put in.
    std::vector<Orphan> m_ranking;
    std::vector<Orphan> m_candidates;
    Random m_random{4};
    uint64_t m_culled = 0;
    uint64_t m_expired = 0;
};
}  // namespace Phy
