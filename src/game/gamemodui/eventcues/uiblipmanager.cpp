/*
 * Keeps timed UI markers as separately allocated records in an unordered vector and finds them by
 * a linear search on their id. A producer gets an id from AddBlip and places the blip with a
 * second call, so an Update may run between the two. The flags word doubles as the life state:
 * Update zeroes it for blips that are finished, and a second pass erases those. The index helpers
 * rely on the caller already holding the mutex, and an index is valid only until the next removal.
 */
#include "game/gamemodui/eventcues/uiblipmanager.h"

#include <mutex>
#include <utility>

#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/viz/visual.h"

namespace
{
// The mean translation of the visuals of the squad's members; false when none has a visual.
bool AverageVisualPosition(const UISquad& squad, Math::Vector3f& out)
{
    Math::Vector3f sum;
    size_t count = 0;
    for (const UIEntity* member : squad.GetMembers())
    {
        const UIAnimator* animator = member != nullptr ? member->GetAnimator() : nullptr;
        const Visual* visual = animator != nullptr ? animator->GetVisual() : nullptr;
        if (visual == nullptr)
        {
            continue;
        }
        // Row 3 of the transform is the translation. Members without a visual add nothing to the
        // sum or the count: visuals at x 10 and 20 plus one missing give 30 / 2 = 15.
        sum = sum + visual->GetTransform().Row(3);
        ++count;
    }
    if (count == 0)
    {
        // Returning here avoids a division by zero and leaves `out` untouched, so the caller keeps
        // its earlier position.
        return false;
    }
    const float n = static_cast<float>(count);
    out = {sum.x / n, sum.y / n, sum.z / n};
    return true;
}

// Clears only the low four flag bits, so kTimed survives: 0x11 becomes 0x10. Were the word to
// reach 0, the next Update would delete the blip while it is merely being placed again.
void ResetPlacement(UIBlip& blip)
{
    blip.flags &= ~static_cast<uint32_t>(UIBlip::kPlacementMask);
    blip.position = {};
    blip.squadIDs.clear();
}
}  // namespace

UIBlipManager::UIBlipManager(const ModTuning::UIInfo* tuning) : m_tuning(tuning) {}

UIBlipManager::~UIBlipManager()
{
    std::lock_guard lock(m_mutex);
    m_blips.clear();
}

float UIBlipManager::LifetimeOf(int32_t pingType) const
{
    // Without a fixed tuning the bag is looked up on each call. A lifetime of 0 makes the blip
    // expire at the next Update, since its age is then already >= 0.
    const ModTuning::UIInfo* tuning = m_tuning != nullptr ? m_tuning : GetUITuningBag();
    return tuning != nullptr ? tuning->GetPingInfo(pingType).repeatTime : 0.0f;
}

int32_t UIBlipManager::AddBlip(int32_t pingType)
{
    auto blip = std::make_unique<UIBlip>();
    blip->pingType = pingType;
    // Keeps the flags non-zero before any placement, so an Update that runs between AddBlip and
    // the placing call does not take the blip for dead.
    blip->flags = UIBlip::kTimed;
    blip->lifetime = LifetimeOf(pingType);

    std::lock_guard lock(m_mutex);
    blip->id = m_nextID++;
    // Copied out first because the move below leaves `blip` null.
    const int32_t id = blip->id;
    m_blips.push_back(std::move(blip));
    return id;
}

size_t UIBlipManager::IndexOf(int32_t id) const
{
    for (size_t i = 0; i < m_blips.size(); ++i)
    {
        if (m_blips[i]->id == id)
        {
            return i;
        }
    }
    return m_blips.size();
}

void UIBlipManager::RemoveAt(size_t index)
{
    // Removing index 1 of four blips moves index 3 into slot 1, which avoids shifting the rest but
    // changes the list order. The last blip needs only the pop.
    if (index + 1 != m_blips.size())
    {
        m_blips[index] = std::move(m_blips.back());
    }
    m_blips.pop_back();
}

bool UIBlipManager::SetBlipPosition(int32_t id, const Math::Vector3f& position)
{
    std::lock_guard lock(m_mutex);
    const size_t index = IndexOf(id);
    if (index == m_blips.size())
    {
        return false;
    }
    UIBlip& blip = *m_blips[index];
    ResetPlacement(blip);
    blip.position = position;
    blip.flags |= UIBlip::kAtPosition;
    return true;
}

bool UIBlipManager::AttachBlipToSquad(int32_t id, const UISquad* squad)
{
    std::lock_guard lock(m_mutex);
    const size_t index = IndexOf(id);
    if (index == m_blips.size())
    {
        return false;
    }
    UIBlip& blip = *m_blips[index];
    ResetPlacement(blip);
    if (squad != nullptr)
    {
        // The id is stored instead of the pointer, so a squad that disappears later is noticed by
        // the lookup in Update. The squad's own position serves until that first Update.
        blip.squadIDs.push_back(squad->GetID());
        blip.position = squad->GetPosition();
        blip.flags |= UIBlip::kFollowsSquad;
    }
    return true;
}

void UIBlipManager::RemoveBlip(int32_t id)
{
    std::lock_guard lock(m_mutex);
    const size_t index = IndexOf(id);
    if (index != m_blips.size())
    {
        RemoveAt(index);
    }
}

void UIBlipManager::Update(const UIWorld& world, float seconds)
{
    std::lock_guard lock(m_mutex);
    for (const std::unique_ptr<UIBlip>& owned : m_blips)
    {
        UIBlip& blip = *owned;
        blip.age += seconds;
        if ((blip.flags & UIBlip::kFollowsSquad) != 0)
        {
            const UISquad* first = nullptr;
            for (const uint32_t squadID : blip.squadIDs)
            {
                // The first id that the world still resolves wins; later ids are only fallbacks.
                first = world.FindUISquad(squadID);
                if (first != nullptr)
                {
                    break;
                }
            }
            if (first == nullptr)
            {
                blip.flags = 0;
            }
            else
            {
                // The result is ignored on purpose: when no member has a visual, the blip stays at
                // its last position.
                AverageVisualPosition(*first, blip.position);
            }
        }
        if (blip.age >= blip.lifetime)
        {
            blip.flags = 0;
        }
    }
    // Erasing waits for this second pass because RemoveAt changes the vector, which would
    // invalidate the range loop above.
    for (size_t i = 0; i < m_blips.size();)
    {
        if (m_blips[i]->flags == 0)
        {
            RemoveAt(i);  // the slot now holds the former last blip: look at it again
        }
        else
        {
            ++i;
        }
    }
}

std::optional<UIBlip> UIBlipManager::FindBlip(int32_t id) const
{
    std::lock_guard lock(m_mutex);
    const size_t index = IndexOf(id);
    if (index == m_blips.size())
    {
        return std::nullopt;
    }
    // The copy is made before the lock is released, so the caller never sees a blip that is half
    // updated.
    return *m_blips[index];
}

std::vector<UIBlip> UIBlipManager::CopyBlips() const
{
    std::vector<UIBlip> copies;
    std::lock_guard lock(m_mutex);
    copies.reserve(m_blips.size());
    for (const std::unique_ptr<UIBlip>& blip : m_blips)
    {
        copies.push_back(*blip);
    }
    return copies;
}

size_t UIBlipManager::GetBlipCount() const
{
    std::lock_guard lock(m_mutex);
    return m_blips.size();
}
