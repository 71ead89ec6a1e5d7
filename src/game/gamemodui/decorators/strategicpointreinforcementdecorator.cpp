/*
 * Shows, over a strategic point that can reinforce squads, how many reinforcement orders the local
 * player has sent for squads nearby that have not yet run. Refresh reads the simulation and the
 * command proxy and stores an active flag and a count. OnUpdate then turns those stored values
 * into clip labels and text, without touching the simulation. Both run under the same recursive
 * mutex, as do the getters, so a reader does not meet a half-finished refresh. The plate stays
 * hidden until a first Refresh has supplied data.
 */
#include "game/gamemodui/decorators/strategicpointreinforcementdecorator.h"

#include <mutex>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemodui/commandproxy.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Room for a signed 32-bit number: sign and ten digits take 11 characters, which leaves space for
// the terminator and a few separators.
constexpr size_t kCountBuffer = 16;

// The squad's reinforcement orders sent and not yet run: the command proxy's pending
// productions (those of the predicted queue with a temporary, negative id) of kind 3.
int32_t CountPendingReinforcements(const CommandProxy& proxy, const Squad& squad)
{
    // The queue is filled for this one squad, so the caller can add up the results of several
    // squads. With reinforcement entries of ids -1, -2 and 5, the result is 2.
    CommandIssueProxy::PredictedQueue items;
    proxy.GetPredictedProductionQueue(ConstOwnerPointer(&squad), items);
    int32_t count = 0;
    for (const ProductionQueueEntry& entry : items)
    {
        if (entry.itemId < 0 && entry.item != nullptr &&
            entry.item->GetKind() == ProductionItem::PITEM_SquadReinforce)
        {
            ++count;
        }
    }
    return count;
}
}  // namespace

StrategicPointReinforcementDecorator::StrategicPointReinforcementDecorator()
    : RaisedBottomDecorator(kMoviePath, 0.5f)
{
    CreateWidgets();
}

StrategicPointReinforcementDecorator::StrategicPointReinforcementDecorator(GFxMovieView* view)
    : RaisedBottomDecorator(view, kMoviePath, 0.5f)
{
    CreateWidgets();
}

// Called by both constructors, so the two widget pointers are set before a Refresh or OnUpdate can
// use them.
void StrategicPointReinforcementDecorator::CreateWidgets()
{
    m_animation = new SFWidget(this, kAnimationPath);
    AddWidget(m_animation);
    m_animation->Bind(this);
    m_count = new SFText(this, kCountPath);
    AddWidget(m_count);
    m_count->Bind(this);
}

void StrategicPointReinforcementDecorator::Refresh(const Entity* entity, const Player* localPlayer,
                                                   CommandProxy* proxy)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    // A negative scale means "not read yet". Once a non-negative value is stored, including the
    // 1.0 fallback for an entity without point data, later refreshes keep it.
    if (m_scale < 0.0f)
    {
        const StrategicPointExtInfo* point = GetStrategicPointExtInfo(entity);
        m_scale = point != nullptr ? point->decoratorScale : 1.0f;
    }
    // Cleared before the conditions below, so a point that changes hands or has no spawner data
    // falls back to inactive with a count of zero.
    m_active = false;
    m_countValue = 0;
    const SpawnerExtInfo* spawner = QueryEntitySpawnerExtInfo(entity);
    if (IsEntityOwnedOrAllied(localPlayer, entity) && spawner != nullptr && proxy != nullptr &&
        g_World != nullptr)
    {
        // The modifiers are applied again at each refresh, so a changed radius takes effect with
        // the next one.
        const float radius =
            ModifyEntityValue(spawner->reinforceRadius, entity, kReinforceRadiusModifier);
        const float radiusSquared = radius * radius;
        const Math::Vector3f& at = entity->GetPosition();
        // An allied point passes the test above too, but the squads counted are still those of the
        // local player.
        for (const uint32_t id : localPlayer->GetSquads())
        {
            const Squad* squad = g_World->GetSquadFromID(id);
            // An id may no longer resolve to a squad; it is skipped and the rest still count.
            if (squad == nullptr)
            {
                continue;
            }
            const Math::Vector3f position = GetSquadPosition(*squad);
            const float dx = position.x - at.x;
            const float dy = position.y - at.y;
            const float dz = position.z - at.z;
            // Comparing squares avoids a square root, and a squad exactly on the edge counts: with
            // radius 20, an offset of (12, 0, 16) gives 144 + 256 = 400, which is not greater than
            // 400.
            if (dx * dx + dy * dy + dz * dz > radiusSquared)
            {
                continue;
            }
            const int32_t pending = CountPendingReinforcements(*proxy, *squad);
            m_countValue += pending;
            // One squad with orders is enough to keep the flag set: pending counts of 2, 0 and 1
            // give active and a total of 3.
            m_active = m_active || pending > 0;
        }
    }
    m_refreshed = true;
}

void StrategicPointReinforcementDecorator::OnUpdate(float /*dt*/)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    if (m_refreshed)
    {
        if (!IsVisible())
        {
            SetVisible(true);
        }
        UpdateAnimation();
    }
    else
    {
        SetVisible(false);
    }
    UpdateViewport();
}

// Works as a two-state switch: m_opened and m_closed remember which label was sent last, so each
// label goes out once per change and the clip is not restarted every frame.
void StrategicPointReinforcementDecorator::UpdateAnimation()
{
    if (m_active && !m_opened)
    {
        if (m_animation != nullptr)
        {
            m_animation->SetVisible(true);
        }
        SFCallSetFrameLabel(kAnimationPath, m_animation, "opening", true);
        m_opened = true;
        m_closed = false;
        WriteCount();
    }
    else if (m_active)
    {
        // The clip is already open, but the count can change between refreshes, so the text is
        // written again.
        WriteCount();
    }
    else if (!m_closed)
    {
        // The widget is left visible so that the closing frames can play, and the text keeps its
        // last count instead of dropping to zero.
        SFCallSetFrameLabel(kAnimationPath, m_animation, "closing", true);
        m_opened = false;
        m_closed = true;
    }
}

void StrategicPointReinforcementDecorator::WriteCount()
{
    if (m_count == nullptr)
    {
        return;
    }
    char16_t text[kCountBuffer] = {};
    Localizer::ConvertNumber2Localized(m_countValue, text, kCountBuffer);
    m_count->SetText(text);
}

// Takes the mutex because the flag is rewritten during Refresh, which clears it before counting;
// an unlocked read could see that interim false.
bool StrategicPointReinforcementDecorator::IsActive() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_active;
}

int32_t StrategicPointReinforcementDecorator::GetCount() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_countValue;
}

float StrategicPointReinforcementDecorator::GetDecoratorScale() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_mutex);
    return m_scale;
}
