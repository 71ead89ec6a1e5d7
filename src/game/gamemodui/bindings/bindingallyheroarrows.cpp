/*
 * Turns hero squad positions into terrain markers in two stages that share m_arrows. Update looks
 * up the hero set-up's players in the world and writes their matching squads' positions into the
 * records; Advance reads those records, starts, moves or stops a marker for each, and eases it
 * along a ring around the camera focus. Advance handles the first m_arrowCount records, and that
 * count grows only in Update, so Advance places nothing until an Update has counted a player.
 */
#include "game/gamemodui/bindings/bindingallyheroarrows.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/uigroupconversions.h"

namespace
{
// The marker stands this far above the ground.
constexpr float kHeightAboveGround = 4.0f;
// A hero this close to the focus point (beyond the arrows' ring) gets no arrow.
constexpr float kNearSlack = 190.0f;
// The share of the remaining way the marker moves per second.
constexpr float kFollowRate = 4.5f;
constexpr double kTiny = 1e-15;

// One pointer shared by every instance and not owned here: whoever sets it must clear it with
// SetEnvironment(nullptr) before the object dies.
AllyHeroArrowEnvironment*& Environment()
{
    static AllyHeroArrowEnvironment* environment = nullptr;
    return environment;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

// Flattens differences below kTiny to exact zero, so that MakeTransform's zero-length test catches
// them before it normalizes.
float Clean(float value)
{
    return std::fabs(static_cast<double>(value)) < kTiny ? 0.0f : value;
}
}  // namespace

BindingAllyHeroArrows::BindingAllyHeroArrows(BindingHost* host) : Binding(host) {}

BindingAllyHeroArrows::~BindingAllyHeroArrows()
{
    for (Arrow& arrow : m_arrows)
    {
        StopArrow(arrow);
    }
}

void BindingAllyHeroArrows::SetEnvironment(AllyHeroArrowEnvironment* environment)
{
    Environment() = environment;
}

bool BindingAllyHeroArrows::IsActive(const BindingUpdateContext& /*context*/)
{
    return false;
}

void BindingAllyHeroArrows::Update(const BindingUpdateContext& context)
{
    const World* world = context.GetWorld();
    const AllyHeroArrowEnvironment* environment = Environment();
    if (world == nullptr || environment == nullptr)
    {
        return;
    }
    const ModPlayer* local = context.GetLocalPlayer();
    const std::vector<AllyHeroSlot> slots = environment->GetHeroSlots();
    // Runs on across the slots, so records fill without gaps in slot order; once both are taken,
    // further matching squads are passed over.
    size_t next = 0;
    const size_t slotCount = std::min(slots.size(), static_cast<size_t>(kHeroSlots));
    for (size_t slot = 0; slot < slotCount; ++slot)
    {
        const Player* player = world->GetPlayerFromID(slots[slot].playerId);
        if (player == nullptr || (local != nullptr && player->GetID() == local->GetID()))
        {
            continue;
        }
        for (const uint32_t squadId : player->GetSquads())
        {
            const Squad* squad = GetSquadById(squadId, world);
            const PropertyBagGroup* blueprint = squad != nullptr ? squad->GetBlueprint() : nullptr;
            if (blueprint == nullptr ||
                !SameNameIgnoringCase(blueprint->GetFilename(), slots[slot].heroBlueprint) ||
                next >= m_arrows.size())
            {
                continue;
            }
            m_arrows[next++].position = GetSquadPosition(*squad);
        }
        // Counts one per slot whose player exists and is not the local one, capped at kMaxArrows:
        // three slots including the local player give 2. The early return above leaves
        // m_firstUpdate set, so counting waits for a world and an environment.
        if (m_firstUpdate && m_arrowCount < static_cast<int32_t>(kMaxArrows))
        {
            ++m_arrowCount;
        }
    }
    m_firstUpdate = false;
}

// Can be called repeatedly: a stopped arrow has marker 0 and posts nothing. The hero position is
// kept, so Advance can start the arrow again.
void BindingAllyHeroArrows::StopArrow(Arrow& arrow)
{
    if (arrow.active && arrow.marker != 0)
    {
        if (ModGameInterface* game = ModGameInterface::Instance())
        {
            game->GetTerrainActorQueue().PostStopAction(arrow.marker);
        }
    }
    arrow.marker = 0;
    arrow.active = false;
}

Math::Matrix43f BindingAllyHeroArrows::MakeTransform(const Math::Vector3f& at,
                                                     const Math::Vector3f& focus,
                                                     const Math::Vector3f& target)
{
    Math::Vector3f forward{Clean(target.x - focus.x), 0.0f, Clean(target.z - focus.z)};
    // A target straight above or below the focus has no ground direction; +z stands in, which
    // gives right = (1, 0, 0) and an unrotated marker.
    if (Math::LengthSq(forward) <= 0.0f)
    {
        forward = {0.0f, 0.0f, 1.0f};
    }
    forward = Math::Normalized(forward);
    const Math::Vector3f up{0.0f, 1.0f, 0.0f};
    const Math::Vector3f right = Math::Cross(up, forward);
    Math::Matrix43f transform = Math::Matrix43f::Identity();
    transform.SetRow(0, right);
    transform.SetRow(1, up);
    transform.SetRow(2, forward);
    transform.SetRow(3, at);
    return transform;
}

void BindingAllyHeroArrows::Advance(float seconds)
{
    const AllyHeroArrowEnvironment* environment = Environment();
    if (environment != nullptr && environment->IsLetterboxActive())
    {
        for (Arrow& arrow : m_arrows)
        {
            StopArrow(arrow);
        }
        return;
    }
    Math::Vector3f focus;
    Math::Vector3f eye;
    const int32_t count = std::min(m_arrowCount, static_cast<int32_t>(kMaxArrows));
    if (count <= 0 || environment == nullptr || !environment->GetCamera(focus, eye))
    {
        return;
    }
    const float ring = Math::Length(eye - focus) / 3.0f;
    ModGameInterface* game = ModGameInterface::Instance();
    for (int32_t index = 0; index < count; ++index)
    {
        Arrow& arrow = m_arrows[static_cast<size_t>(index)];
        const Math::Vector3f toHero = arrow.position - focus;
        // The slack is added to the squared radius, so it is in squared units. With the eye 60
        // from the focus, ring is 20 and the limit 400 + 190 = 590, a distance of about 24.3. It
        // also keeps a zero vector away from Normalized below.
        if (Math::LengthSq(toHero) < ring * ring + kNearSlack)
        {
            StopArrow(arrow);
            continue;
        }
        Math::Vector3f goal = focus + Math::Normalized(toHero) * ring;
        goal.y = environment->GetTerrainHeight(goal.x, goal.z) + kHeightAboveGround;
        if (!arrow.active)
        {
            // A new marker starts on its goal instead of sliding in from an old place.
            arrow.shown = goal;
            if (game != nullptr)
            {
                arrow.marker = game->GetTerrainActorQueue().PostStartAction(
                    dca::GetKey(kMarker), MakeTransform(goal, focus, arrow.position), 0, false,
                    nullptr, 0.0f);
            }
            arrow.active = true;
        }
        // The cap prevents overshoot on long frames: 0.02 s moves 9% of the remaining way, while
        // 0.25 s would give 1.125 and is cut to 1, landing on the goal.
        const float step = std::min(kFollowRate * seconds, 1.0f);
        arrow.shown = arrow.shown + (goal - arrow.shown) * step;
        if (game != nullptr && arrow.marker != 0)
        {
            game->GetTerrainActorQueue().PostSetActionTransform(
                arrow.marker, MakeTransform(arrow.shown, focus, arrow.position));
        }
    }
}
