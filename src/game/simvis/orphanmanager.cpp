/*
 * Keeps a list of visuals and destroys them by age or, when there are too many, by rank. A caller
 * asks CanTake and then calls Take; Update, once a frame, reopens the frame's quota and either
 * expires orphans or culls them. Destroying a visual can lead back into LetGo, so records leave
 * the list before their visual is destroyed. The budget drives the other limits, which SetBudget
 * works out again together.
 */
#include "game/simvis/orphanmanager.h"

#include <algorithm>
#include <cmath>

#include "game/simvis/animatorvisual.h"
#include "game/viz/vizmanager.h"

namespace Phy
{
namespace
{
// Half the diagonal of the world box the visualisation manager keeps for the visual (the
// visual's own box when it has no record); 0 for an empty box.
float HalfDiagonal(const AnimatorVisual& visual)
{
    Math::AABBf box = visual.GetBounds();
    if (const Viz::Manager* manager = Viz::Manager::Instance())
    {
        if (const Viz::ObjectRecord* record = manager->GetRecord(visual.GetId()))
            box = record->bounds;
    }
    const float dx = box.maximum.x - box.minimum.x;
    const float dy = box.maximum.y - box.minimum.y;
    const float dz = box.maximum.z - box.minimum.z;
    // Written as a negated test so that NaN sizes give 0 as well as inverted boxes. A box of 2 by
    // 2 by 1 has the diagonal 3 and returns 1.5.
    if (!(dx >= 0.0f && dy >= 0.0f && dz >= 0.0f))
        return 0.0f;
    const float half = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    return std::isfinite(half) ? half : 0.0f;
}
}  // namespace

// The initialisers read ratios set before them, so the members must stay declared in this order.
// With the initial budget of 100, the ratios 0.33 and 0.4 give an overflow of 33 and a frame limit
// of 40.
OrphanManager::OrphanManager(float overflowRatio, float frameRatio, float lifetime)
    : m_overflowRatio(std::max(overflowRatio, 0.0f)),
      m_overflow(static_cast<float>(kInitialBudget) * m_overflowRatio),
      m_lifetime(lifetime),
      m_frameRatio(std::clamp(frameRatio, 0.0f, 1.0f)),
      m_frameLimit(static_cast<int32_t>(static_cast<float>(kInitialBudget) * m_frameRatio))
{
}

OrphanManager::~OrphanManager() = default;

OrphanManager& OrphanManager::General()
{
    static OrphanManager manager(0.2f, 1.0f, 16.0f);
    return manager;
}

OrphanManager& OrphanManager::Rig()
{
    static OrphanManager manager(0.33f, 0.4f, -1.0f);
    return manager;
}

bool OrphanManager::CanTake(const AnimatorVisual* visual) const
{
    if (m_budget == 0 || visual == nullptr || !m_enabled || !visual->IsVisible())
        return false;
    // Counts the newcomer too: with budget 100 and overflow 20 the 120th orphan still fits and the
    // 121st is refused.
    const auto count = static_cast<float>(m_orphans.size() + 1);
    if (count > static_cast<float>(m_budget) + m_overflow)
        return false;
    return m_takenThisFrame + 1 <= m_frameLimit;
}

void OrphanManager::Take(AnimatorVisual* visual)
{
    // Null is the only thing refused here; the limits hold only if CanTake was asked first.
    if (visual == nullptr)
        return;
    const float r = m_random.GetUnitInclusive();
    Orphan& orphan = m_orphans.emplace_back();
    orphan.visual = visual;
    // The random spread keeps pieces taken together from vanishing together: 16 s becomes 12 to 20
    // s. A manager lifetime of -1 stays negative, between -1.25 and -0.75, and so still means no
    // expiry.
    orphan.lifetime = m_lifetime * (1.0f + (r - 0.5f) * 0.5f);
    ++m_takenThisFrame;
}

bool OrphanManager::LetGo(AnimatorVisual* visual)
{
    for (size_t i = 0; i < m_orphans.size(); ++i)
    {
        if (m_orphans[i].visual != visual)
            continue;
        visual->EndAllRigActions();
        RemoveAt(i);
        return true;
    }
    return false;
}

void OrphanManager::ReleaseAll()
{
    // Taken out first: destroying a visual may make the manager report it back (LetGo).
    std::vector<Orphan> orphans;
    orphans.swap(m_orphans);
    for (const Orphan& orphan : orphans) Destroy(orphan.visual);
}

void OrphanManager::SetWorld(World* world, int32_t defaultBudget)
{
    m_world = world;
    SetBudget(defaultBudget);
}

void OrphanManager::SetBudget(int32_t budget)
{
    // Orphans already over a lowered budget stay until a later Update culls or expires them.
    m_budget = std::max(budget, 0);
    m_overflow = static_cast<float>(m_budget) * m_overflowRatio;
    m_frameLimit = static_cast<int32_t>(static_cast<float>(m_budget) * m_frameRatio);
}

void OrphanManager::Destroy(AnimatorVisual* visual)
{
    visual->EndAllRigActions();
    if (Viz::Manager* manager = Viz::Manager::Instance())
        manager->DestroyObject(visual);
}

void OrphanManager::RemoveAt(size_t index)
{
    // Moves the last orphan into the gap, so a loop that removes must look at the same index
    // again.
    if (index + 1 != m_orphans.size())
        m_orphans[index] = m_orphans.back();
    m_orphans.pop_back();
}

void OrphanManager::Update(float dt)
{
    // Reset before the early returns, or an empty list or a bad frame time would leave the quota
    // used up.
    m_takenThisFrame = 0;
    if (m_orphans.empty())
        return;
    if (!m_enabled)
    {
        ReleaseAll();
        return;
    }
    // A frame time that is negative, infinite or NaN would stop every later cull and expiry.
    if (!(dt >= 0.0f) || !std::isfinite(dt))
        return;
    m_elapsed += dt;
    // Time also builds up while within the budget, so the first frame over it may cull at once. A
    // frame that culls doesn't age or expire orphans.
    if (m_elapsed >= kCullPeriod && m_orphans.size() > static_cast<size_t>(m_budget))
    {
        Cull();
        m_elapsed = 0.0f;
        return;
    }
    size_t i = 0;
    while (i < m_orphans.size())
    {
        Orphan& orphan = m_orphans[i];
        orphan.age += dt;
        if (orphan.lifetime > kNoLifetime && orphan.age >= orphan.lifetime)
        {
            // Copied out because RemoveAt overwrites or drops the record that `orphan` refers to.
            AnimatorVisual* visual = orphan.visual;
            RemoveAt(i);
            Destroy(visual);
            ++m_expired;
            continue;
        }
        ++i;
    }
}

// A higher score is culled sooner, which favours keeping visible, young and large pieces. At age 6
// s, a half diagonal of 2 scores 3 and one of 0.5 scores 12; hidden, the first scores 1003. The
// tiny branch also avoids dividing by a zero size.
float OrphanManager::ScoreOf(const Orphan& orphan)
{
    float score = orphan.visual->IsVisible() ? 0.0f : kHiddenScore;
    const float half = HalfDiagonal(*orphan.visual);
    if (half >= kTinyHalfDiagonal)
        score += orphan.age / half;
    else
        score += kTinyScore;
    return score;
}

void OrphanManager::Cull()
{
    // Moving pieces become the candidates; both lists keep the orphans' order, so that equal
    // scores enter the ranking, and are culled, in the order the orphans were put in.
    size_t kept = 0;
    for (Orphan& orphan : m_orphans)
    {
        orphan.score = ScoreOf(orphan);
        // Settled pieces are packed to the front in place; `kept` can't pass the orphan being
        // read, so nothing unread is overwritten.
        if (orphan.visual->IsPhysicsSettled())
            m_orphans[kept++] = orphan;
        else
            m_candidates.push_back(orphan);
    }
    m_orphans.resize(kept);
    // Only moving pieces count against the budget here. With budget 100, 70 settled and 60 moving
    // all stay, while 150 moving lose the 50 with the highest scores.
    if (m_candidates.size() > static_cast<size_t>(m_budget))
    {
        m_ranking.assign(m_candidates.begin(), m_candidates.end());
        std::stable_sort(m_ranking.begin(), m_ranking.end(),
                         [](const Orphan& a, const Orphan& b) { return a.score < b.score; });
        size_t back = 0;
        // Destroyed only after the loop, when the list is complete, because LetGo may search and
        // change it meanwhile.
        std::vector<AnimatorVisual*> released;
        for (const Orphan& candidate : m_ranking)
        {
            if (back < static_cast<size_t>(m_budget))
            {
                m_orphans.push_back(candidate);
                ++back;
            }
            else
            {
                released.push_back(candidate.visual);
            }
        }
        m_ranking.clear();
        for (AnimatorVisual* visual : released)
        {
            Destroy(visual);
            ++m_culled;
        }
    }
    else
    {
        m_orphans.insert(m_orphans.end(), m_candidates.begin(), m_candidates.end());
    }
    m_candidates.clear();
}
}  // namespace Phy
