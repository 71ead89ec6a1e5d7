/*
 * Answers what the selection keys need to know about squads, entities and the interface, and
 * builds the retreat and hero rules on those answers. SelectionKeyQueries wraps the simulation and
 * UI lookups, while the functions in SelectionKeys combine them with the binding context. Those
 * that need the queries fetch them through GetSelectionKeyQueries at each call, so a replacement
 * installed by SetSelectionKeyQueries takes effect at once.
 */
#include "game/gamemodui/bindings/selectionkeyqueries.h"

#include <cstdint>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemodui/bindings/bindingcoreactions.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"

namespace
{
// Null means the game's own queries answer; see GetSelectionKeyQueries.
const SelectionKeyQueries* g_queries = nullptr;

const TypeExtInfo* TypesOf(const Entity& entity)
{
    return GetTypeExtInfoOrNull(entity.GetBlueprint());
}

// The weapon whose arc the facing arc shows: the first set-up weapon, else a structure's
// current weapon.
const Weapon* FacingWeaponOf(const Entity& entity)
{
    // A set-up weapon that is not a Weapon casts to null and is treated as if there were none.
    if (const auto* setup = dynamic_cast<const Weapon*>(GetEntitySetupWeapon(&entity)))
    {
        return setup;
    }
    if (!IsEntityStructure(&entity))
    {
        return nullptr;
    }
    const CombatExt* combat = CombatExt::Of(entity);
    return combat != nullptr ? combat->GetCurrentWeapon() : nullptr;
}
}  // namespace

bool SelectionKeyQueries::CanRetreat(const Squad& squad) const
{
    // Covers the squad's condition only. Whether the command is available, the owner allows it or
    // a retreat already runs is added by CanSquadRetreat.
    return IsAnySquadMemberAliveAndSpawned(&squad) && !IsSquadInHold(&squad) &&
           !IsSquadInWorshipState(&squad) && !IsAnySquadMemberUnconscious(&squad);
}

bool SelectionKeyQueries::IsRetreating(const Squad& squad) const
{
    return IsSquadInState(&squad, kSquadStateRetreat);
}

bool SelectionKeyQueries::IsHero(const Entity& entity) const
{
    const TypeExtInfo* types = TypesOf(entity);
    // Decided by the blueprint's unit type list; an entity without type info is no hero.
    return types != nullptr && types->HasUnitType("hero");
}

bool SelectionKeyQueries::IsRetreatTarget(const Entity& entity) const
{
    const TypeExtInfo* types = TypesOf(entity);
    return types != nullptr && types->HasUnitType("retreat_target");
}

bool SelectionKeyQueries::IsUnderConstruction(const Entity& entity) const
{
    return IsEntityUnderConstruction(entity);
}

bool SelectionKeyQueries::IsWatchingReplay() const
{
    return HUDQueries::IsWatchingReplay();
}

bool SelectionKeyQueries::IsCampaignGame() const
{
    return HUDQueries::IsSetupCampaignGame();
}

const Entity* SelectionKeyQueries::FindHQ(const World* world, const Player* player) const
{
    if (world == nullptr || player == nullptr)
    {
        return nullptr;
    }
    // The first match in the order of the player's entity list wins, so with several headquarters
    // the others are never returned.
    for (const uint32_t id : player->GetEntities())
    {
        const Entity* entity = world->GetEntityFromID(id);
        if (HUDQueries::IsHQEntity(entity))
        {
            return entity;
        }
    }
    return nullptr;
}

int32_t SelectionKeyQueries::GetRelationship(const World* world, uint32_t ownerId,
                                             const Player* player) const
{
    const auto* modWorld = dynamic_cast<const ModWorld*>(world);
    // A world that is null or not a ModWorld is replaced by the running one, so the relationship
    // is undefined only when that is missing too or there is no player.
    modWorld = modWorld != nullptr ? modWorld : ModWorld::Instance();
    if (modWorld == nullptr || player == nullptr)
    {
        return ModAlliance::R_UNDEFINED;
    }
    return modWorld->GetAlliance().GetRelationshipByID(ownerId, player->GetID());
}

bool SelectionKeyQueries::IsMoving(const Entity& entity) const
{
    return IsEntityMoving(&entity);
}

bool SelectionKeyQueries::HasHunkeringUnconsciousMember(const Squad& squad) const
{
    return SquadHasHunkeringUnconsciousMember(&squad);
}

bool SelectionKeyQueries::GetFacingArc(const Entity& entity, FacingArc& out) const
{
    const Weapon* weapon = FacingWeaponOf(entity);
    const WeaponBag* bag = weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
    if (bag == nullptr)
    {
        return false;
    }
    // A holder that turns all round has no arc to show.
    const bool limited = bag->tracking.maxLeft > -180.0f || bag->tracking.maxRight < 180.0f;
    if (!limited)
    {
        return false;
    }
    // A unit that can fire without setting up is not bound to a facing, so it shows no arc;
    // structures skip this test.
    if (!IsEntityStructure(&entity) && CanEntityFireWithoutSetup(&entity, false, false))
    {
        return false;
    }
    out.range = weapon->GetMaxRange();
    // The fire cone reaches past the tracking limits on both sides: limits of -45 and 45 with a
    // half angle of 5 give -50 and 50. The arc is written only on success, so a false answer
    // leaves `out` as it was.
    out.left = bag->tracking.maxLeft - bag->fireConeHalfAngle;
    out.right = bag->tracking.maxRight + bag->fireConeHalfAngle;
    return true;
}

const PropertyBagGroup* SelectionKeyQueries::GetFacingArcBlueprint() const
{
    const ModTuning::UIInfo* tuning = GetUITuningBag();
    return tuning != nullptr ? tuning->weaponFacingArrow : nullptr;
}

NewSelectionCL* SelectionKeyQueries::GetSelection() const
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetSelection() : nullptr;
}

std::vector<const Visual*> SelectionKeyQueries::GetOnScreenVisuals(NewSelectionCL& selection) const
{
    const ConstVisualGroupObs& onScreen = selection.GetOnScreenVisuals();
    // Copies the pointers into a list of its own, so later changes to the selection's group do not
    // alter the result; the visuals themselves are not copied.
    return std::vector<const Visual*>(onScreen.begin(), onScreen.end());
}

void SelectionKeyQueries::MoveCamera(const Math::Vector3f& position) const
{
    if (ModUI* ui = ModUI::Instance())
    {
        ui->CentreCamera(position);
    }
}

const SelectionKeyQueries& GetSelectionKeyQueries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid when nothing is installed.
    static const SelectionKeyQueries game;
    return g_queries != nullptr ? *g_queries : game;
}

void SetSelectionKeyQueries(const SelectionKeyQueries* queries)
{
    // Only the pointer is kept: the object must outlive its use, and null brings the game's
    // queries back.
    g_queries = queries;
}

namespace SelectionKeys
{
bool IsSquadRetreatAllowed(const BindingUpdateContext& context, const Squad& squad)
{
    const World* world = context.GetWorld();
    const auto* owner =
        world != nullptr
            ? dynamic_cast<const ModPlayer*>(world->GetPlayerFromID(squad.GetOwnerID()))
            : nullptr;
    const PropertyBagGroup* blueprint = squad.GetBlueprint();
    // Allows by default: an owner that is not found or is no ModPlayer, or a squad without a
    // blueprint, does not block the retreat. Only a known owner can forbid it, by blueprint id.
    return owner == nullptr || blueprint == nullptr || owner->IsRetreatAllowed(blueprint->GetID());
}

bool CanSquadRetreat(const BindingUpdateContext& context, const Squad& squad)
{
    const SelectionKeyQueries& queries = GetSelectionKeyQueries();
    // All four conditions must hold, and evaluation stops at the first that fails. A squad already
    // retreating is refused, so the command is not offered twice.
    return CoreActions::IsCommandAvailable(context, squad, kRetreat) &&
           !queries.IsRetreating(squad) && IsSquadRetreatAllowed(context, squad) &&
           queries.CanRetreat(squad);
}

SquadGroupTemp CollectActingSquads(const BindingUpdateContext& context)
{
    // An advanced sub-selection narrows the action to its active squads; otherwise the whole
    // selection acts. The group is returned by value, so callers may change it freely.
    return GetCoreActionQueries().IsAdvancedSubSelection() ? context.GetActiveSquads()
                                                           : context.GetSelectedSquads();
}

const Entity* GetContextFirstEntity(const BindingUpdateContext& context)
{
    // A single selected entity takes precedence; otherwise the first member of the first active
    // squad stands for the context.
    if (const Entity* single = context.GetSelectedEntity())
    {
        return single;
    }
    const SquadGroupTemp& sub = context.GetActiveSquads();
    const World* world = context.GetWorld();
    if (sub.empty() || sub.front() == nullptr || world == nullptr)
    {
        return nullptr;
    }
    const std::vector<uint32_t>& members = sub.front()->GetMemberIDs();
    // The squad may have no members, so the list is tested before its front is read.
    return members.empty() ? nullptr : world->GetEntityFromID(members.front());
}

bool SquadHoldsHero(const World* world, const Squad& squad)
{
    if (world == nullptr)
    {
        return false;
    }
    const SelectionKeyQueries& queries = GetSelectionKeyQueries();
    for (const uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = world->GetEntityFromID(id);
        // Ids that no longer lead to an entity are skipped, so one missing member does not hide a
        // hero behind it.
        if (member != nullptr && queries.IsHero(*member))
        {
            return true;
        }
    }
    return false;
}

const Squad* FindHeroSquadInSelection(const BindingUpdateContext& context)
{
    for (const Squad* squad : context.GetSelectedSquads())
    {
        // The first squad in selection order that holds a hero wins. Without a world no squad
        // passes, so the result is null.
        if (squad != nullptr && SquadHoldsHero(context.GetWorld(), *squad))
        {
            return squad;
        }
    }
    return nullptr;
}
}  // namespace SelectionKeys
