/*
 * Reads the description of an entity spawn, tests whether a place can take the entity, and carries
 * the spawn out. Execute runs CheckTarget, then Spawn, and wraps the new entity in a
 * SpawnEntityAction when the spawn is timed. Load fills the fields once, in ticks and radians, and
 * the const methods then read them without changing them. RestoreRunning rebuilds a timed action
 * from saved data without spawning again. The helpers above the class methods settle names,
 * positions, the owning player and the level to pass on.
 */
#include "game/gamemod/simulation/actions/spawnentityactioninfo.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/transform.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/actions/spawnentityaction.h"
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/crushextinfo.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/populationextinfo.h"

namespace
{
constexpr uint32_t kClearanceQueryMask = 0x7FFFFF;
constexpr FourLetterID kFacingDraw("SPFC");

// Directions and players carry no place. An object target also fails when neither its entity nor
// its squad can be found, which keeps callers from asking a vanished object for its position.
bool HasPosition(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return target.IsSet() && kind != Target::TK_Direction && kind != Target::TK_Player &&
           (!Target::IsObjectKind(kind) || target.GetEntity() != nullptr ||
            target.GetSquad() != nullptr);
}

// Ground places are two-dimensional here: the y of the result is the world's z, and height is
// dropped.
Math::Vector2f Place2D(const Target& target)
{
    const Math::Vector3f at = target.GetPosition();
    return {at.x, at.z};
}

// An empty name counts as known and means no facing, so a description that leaves the key out
// causes no error message.
int32_t FacingModeFromName(const std::string& name, bool& known)
{
    known = true;
    if (name.empty() || base::EqualsNoCase(name, "use_none"))
    {
        return SpawnEntityActionInfo::FM_None;
    }
    if (base::EqualsNoCase(name, "use_executer_dir"))
    {
        return SpawnEntityActionInfo::FM_ExecuterDirection;
    }
    if (base::EqualsNoCase(name, "use_input_dir"))
    {
        return SpawnEntityActionInfo::FM_InputDirection;
    }
    known = false;
    return SpawnEntityActionInfo::FM_None;
}

int32_t ClearanceClassFromName(const std::string& name)
{
    // CC_None turns the clearance test off, whereas CC_CrushOff keeps it on and accepts no
    // blocking entity, so an empty name must not reach the crush mode lookup.
    if (name.empty())
    {
        return SpawnEntityActionInfo::CC_None;
    }
    return CrushModeFromName(name);  // the classes are the crush modes
}

// Accepts null and entities without a controller, so lookup results can be passed in unchecked.
ProjectileExt* ProjectileOf(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<ProjectileExt*>(controller->QI(EXTID_Projectile))
                                 : nullptr;
}

// The spawned entity's player: the owner's with "player_owned"; else an owning projectile's
// shooter's, or the projectile's own; else none.
const Player* SpawnPlayer(const ConstOwnerPointer& owner, bool playerOwned)
{
    if (playerOwned)
    {
        return owner.GetOwningPlayer();
    }
    const ProjectileExt* projectile =
        owner.GetKind() == OwnerPointer::OP_Entity ? ProjectileOf(owner.GetEntity()) : nullptr;
    if (projectile == nullptr || g_World == nullptr)
    {
        return nullptr;
    }
    const Entity* shooter = projectile->GetShooter();
    return g_World->GetPlayerFromID(shooter != nullptr ? shooter->GetOwnerID()
                                                       : projectile->GetPlayerID());
}

// The level the spawned entity takes from its executer: an owner squad's, or the mean (whole
// levels) over an owner player's squads above level 0; false when there is none.
bool ExecuterLevel(const ConstOwnerPointer& owner, uint32_t& level)
{
    if (const Squad* squad = owner.GetKind() == OwnerPointer::OP_Squad ? owner.GetSquad() : nullptr)
    {
        const Leveling::LevelingBase* leveling = GetSquadLevelingBase(*squad);
        level = leveling != nullptr ? leveling->GetLevel() : 0;
        // A squad without leveling data reports false, which leaves the spawned entity at its own
        // level instead of forcing it to 0.
        return leveling != nullptr;
    }
    const Player* player = owner.GetKind() == OwnerPointer::OP_Player ? owner.GetPlayer() : nullptr;
    if (player == nullptr || g_World == nullptr)
    {
        return false;
    }
    uint32_t sum = 0;
    uint32_t count = 0;
    for (const Squad* squad : g_World->GetSquadsInIdOrder())
    {
        const Leveling::LevelingBase* leveling =
            squad->GetOwnerID() == player->GetID() ? GetSquadLevelingBase(*squad) : nullptr;
        if (leveling != nullptr && leveling->GetLevel() > 0)
        {
            sum += leveling->GetLevel();
            ++count;
        }
    }
    // Squads at level 0 are left out of both sum and count. Levels 0, 2 and 3 give 5 / 2, which is
    // 2 in whole numbers; with no squad counted the division is skipped.
    level = count > 0 ? sum / count : 0;
    return count > 0;
}
}  // namespace

bool SpawnEntityActionInfo::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "entity_blueprint", "", kMaxNameLength, name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group =
        groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
    // A name that belongs to a group of another type is refused just like an unknown name, since
    // the later code reads the group as an entity blueprint.
    entityBlueprint = group != nullptr && group->GetType() == BGT_Entity ? group : nullptr;
    if (entityBlueprint == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Warning, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Invalid entity (%s) in SpawnEntityAction.", name.c_str());
        return false;
    }
    prop::GetBoolWithDefault(attributes, "entity_is_serializable", true, serializable);
    float seconds = 1.0f;
    prop::GetFloatWithDefault(attributes, "duration", 0.0f, 1000.0f, 1.0f, seconds);
    // Ticks are the unit that SpawnEntityAction counts in and RestoreRunning checks against. A
    // result of 0 makes the spawn permanent as far as this action is concerned.
    durationTicks = SecondsToTicks()(seconds);
    prop::GetBoolWithDefault(attributes, "player_owned", false, playerOwned);
    prop::GetBoolWithDefault(attributes, "add_to_target_squad", false, addToTargetSquad);
    prop::GetBoolWithDefault(attributes, "spawn_with_level_of_executor", false,
                             spawnWithLevelOfExecutor);
    float degrees = 0.0f;
    prop::GetFloatWithDefault(attributes, "facing", -360.0f, 360.0f, 0.0f, degrees);
    // Both angles are written in degrees and kept in radians: a facing of 90 becomes about 1.571,
    // a variation of 15 about 0.262.
    facing = DegreesToRadians()(degrees);
    prop::GetFloatWithDefault(attributes, "facing_variation", 0.0f, 180.0f, 0.0f, degrees);
    facingVariation = DegreesToRadians()(degrees);
    std::string text;
    prop::GetStringWithDefault(attributes, "use_facing", "", kMaxNameLength, text);
    bool known = true;
    facingMode = FacingModeFromName(text, known);
    if (!known)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(), "Invalid useFacingType %s",
                              text.c_str());
    }
    offset = {0.0f, 0.0f};
    if (attributes.HasTable("offset_pos"))
    {
        attributes.EnterTable("offset_pos");
        prop::GetFloatWithDefault(attributes, "x", 0.0f, offset.x);
        // This y is the second ground axis, which Spawn uses as z, and not a height.
        prop::GetFloatWithDefault(attributes, "y", 0.0f, offset.y);
        attributes.LeaveTable();
    }
    prop::GetBoolWithDefault(attributes, "load_executor", false, loadExecutor);
    prop::GetStringWithDefault(attributes, "clear_area", "", kMaxNameLength, text);
    clearanceClass = ClearanceClassFromName(text);
    const PropertyBagGroup* passability = ReadPassType(attributes, "passability_validation", text);
    passType = PassTypeID(passability);
    // A null group with a name present means the name did not resolve. It is reported, but the
    // load goes on.
    if (passability == nullptr && !text.empty())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "WARNING: Invalid pass_type \"%s\"!", text.c_str());
    }
    LoadActionListInTable(spawnActions, attributes, ActionInfoRegistry::Global(), "spawn_actions");
    return true;
}

// Runs up to two independent tests, passability and then clearance. Each is skipped when the
// description does not ask for it, so a plain spawn accepts any place.
bool SpawnEntityActionInfo::IsPlaceFree(const Math::Vector2f& place) const
{
    if (passType != -1)
    {
        PathingParams params;
        params.size = GroundDynamicsUtils::GetBlueprintPathSize(entityBlueprint);
        params.clearedSize = params.size;
        // The precise map keeps the one ground layer, which every pass type reads.
        params.layer = 0;
        params.passType = passType;
        params.movementClass = GroundDynamicsUtils::GetBlueprintMovementClass(entityBlueprint);
        if (!GroundDynamicsUtils::IsPositionPassable(
                params, place, GroundDynamicsUtils::kIgnoreOccupants, nullptr))
        {
            return false;
        }
    }
    const EntityExtInfo* data = entityBlueprint != nullptr && entityBlueprint->IsLoadComplete()
                                    ? Query<EntityExtInfo>(*entityBlueprint)
                                    : nullptr;
    // Half extents of 2 and 3 give a radius of 3. A blueprint that is not fully loaded or has no
    // extension data gives 0, and the clearance test is then skipped.
    const float radius = data != nullptr ? std::max(data->simBoxX, data->simBoxZ) : 0.0f;
    if (clearanceClass == CC_None || radius <= 0.0f || g_World == nullptr)
    {
        return true;
    }
    CollisionSystem::ScratchHits hits;
    g_World->GetCollisionSystem().QueryEntities(Math::Circlef{place, radius}, kClearanceQueryMask,
                                                *hits, nullptr);
    // Indexed by ClearanceClass, so the entries must stay in the order of that enum. CC_None has
    // no entry and has already returned above.
    static constexpr uint32_t kPassable[] = {0, ModGatherCollisionAttributes::CA_PassLightCrush,
                                             ModGatherCollisionAttributes::CA_PassMediumCrush,
                                             ModGatherCollisionAttributes::CA_PassHeavyCrush};
    for (const CollisionSystem::Hit& hit : *hits)
    {
        if (hit.entity->GetSquadID() != Squad::InvalidID)
        {
            continue;
        }
        const uint32_t passable = kPassable[clearanceClass];
        // A zero mask means that whatever entity is left blocks the place. With "crush_light", an
        // entity blocks unless its collision attributes include CA_PassLightCrush.
        if (passable == 0 || (g_World->GetCollisionAttributes(*hit.entity) & passable) == 0)
        {
            return false;
        }
    }
    return true;
}

bool SpawnEntityActionInfo::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    // The order matters: HasPosition guards the position lookup that the second test starts with.
    return HasPosition(target) && IsPlaceFree(Place2D(target) + offset);
}

bool SpawnEntityActionInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, spawnActions);
    return true;
}

bool SpawnEntityActionInfo::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(spawnActions, callback);
}

void SpawnEntityActionInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddGroup(entityBlueprint);
    // Children are asked in turn, so whatever the nested spawn actions depend on is collected
    // along with this blueprint.
    for (const ActionInfo* child : spawnActions)
    {
        child->CollectDependencies(collector);
    }
}

bool SpawnEntityActionInfo::Gather(const ConstOwnerPointer&, int32_t queryKind,
                                   const ActionQueryOutput& output, int32_t) const
{
    if (queryKind == AQ_Population && entityBlueprint != nullptr)
    {
        AddSpawnedToQuery(output, entityBlueprint,
                          GetEntityBlueprintOwnPopulation(*entityBlueprint, 1));
    }
    return false;
}

// Settles heading, place and player before creating anything, so the early exits leave no
// half-made entity behind. The entity is set up first, then put into the world, and the steps that
// need it there follow.
Entity* SpawnEntityActionInfo::Spawn(const ConstOwnerPointer& owner, const Target& target,
                                     const ActionExecuteContext& context) const
{
    if (g_World == nullptr || (playerOwned && owner.GetOwningPlayer() == nullptr))
    {
        return nullptr;
    }
    // The heading, as an angle about the vertical axis from +z towards +x.
    float angle = facing;
    const Entity* ownerEntity =
        owner.GetKind() == OwnerPointer::OP_Entity ? owner.GetEntity() : nullptr;
    // The owner faces the target's place when there is one; otherwise its current heading is
    // taken.
    if (facingMode == FM_ExecuterDirection && ownerEntity != nullptr)
    {
        Math::Vector3f heading = ownerEntity->GetHeading();
        if (HasPosition(target))
        {
            heading = target.GetPosition() - ownerEntity->GetPosition();
        }
        // With the owner at x 0, z 0 and the target at x 5, z 0, Atan2(5, 0) is a quarter turn
        // towards +x, and the configured facing is added to that.
        angle = Numbrel::Atan2(heading.x, heading.z) + facing;
    }
    else if (facingMode != FM_None)
    {
        // Executer mode also comes here when the owner is not an entity. If the context yields no
        // target, the angle stays at the configured facing.
        Target direction;
        if (ResolveContextTarget(context, direction))
        {
            const Math::Vector3f along = direction.GetPosition();
            angle = Numbrel::Atan2(along.x, along.z);
        }
    }
    // The place.
    Math::Vector2f place = Place2D(target);
    const Entity* targetEntity =
        target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    if ((offset.x != 0.0f || offset.y != 0.0f) && targetEntity != nullptr)
    {
        // The offset is read in the target entity's own frame, so it turns with the entity. For a
        // target at (10, 20) with no rotation, (0, 4) gives (10, 24).
        const Math::Vector3f moved =
            Math::TransformPoint43({offset.x, 0.0f, offset.y}, GetEntityPlacement(*targetEntity));
        place = {moved.x, moved.z};
        const Math::Vector3f forward = targetEntity->GetHeading();
        if (forward.x * forward.x + forward.z * forward.z > 1e-6f && forward.z != 0.0f)
        {
            angle -= Numbrel::Atan(forward.x / forward.z);
        }
    }
    else
    {
        // Without an entity to turn with, the offset is taken along the world axes.
        place = place + offset;
    }
    Math::Vector3f at{place.x, 0.0f, place.y};
    Math::Vector3f free = at;
    // The search result replaces the place only on success; a failed search does not cancel the
    // spawn, which goes ahead at the requested place.
    if (FindSpawnablePosition(at, entityBlueprint, at, free))
    {
        at = free;
    }
    // The player.
    const Player* player = SpawnPlayer(owner, playerOwned);
    // Leaving here, before the random draw and the creation, means a refused spawn uses up no
    // random number.
    if (player != nullptr && player->IsKilled())
    {
        return nullptr;
    }
    Squad* joined =
        addToTargetSquad && target.GetKind() == Target::TK_Squad ? target.GetSquad() : nullptr;
    if (joined != nullptr)
    {
        // A joining entity takes the squad's player in place of the one chosen above, so that
        // entity and squad have the same owner.
        player = g_World->GetPlayerFromID(joined->GetOwnerID());
    }
    if (facingVariation > 0.0f)
    {
        // A draw moves the synchronised stream on, so adding, dropping or reordering one changes
        // the simulation's later results. A variation of 0 draws nothing.
        angle += g_World->GetRandRange(-facingVariation, facingVariation, kFacingDraw);
    }
    Entity* entity = CreateEntityOnGround(
        entityBlueprint, player != nullptr ? player->GetID() : Player::InvalidID, at);
    if (entity == nullptr)
    {
        return nullptr;
    }
    // Reverses the Atan2(x, z) convention used above: angle 0 faces +z and a quarter turn faces
    // +x.
    entity->SetHeading({Numbrel::Sin(angle), 0.0f, Numbrel::Cos(angle)});
    entity->SetSerializable(serializable);
    uint32_t level = 0;
    // Joining a squad takes precedence: such an entity is not given the executer's level even when
    // the description asks for it.
    if (joined != nullptr)
    {
        joined->AddEntity(*entity);
    }
    else if (spawnWithLevelOfExecutor && ExecuterLevel(owner, level))
    {
        if (Leveling::LevelingBase* leveling = GetEntityLevelingBase(*entity))
        {
            SetLevelingLevel(level, *leveling);
        }
    }
    // Uses the position the entity has after being created on the ground, because the place passed
    // in was built with a height of 0.
    g_World->SpawnEntity(*entity, entity->GetPosition());
    if (ConstructionExt* construction = GetEntityConstructionExt(*entity))
    {
        construction->CompleteNow();
    }
    if (ProjectileExt* projectile = ProjectileOf(entity); projectile != nullptr && ownerEntity)
    {
        const ProjectileExt* from = ProjectileOf(ownerEntity);
        // A projectile spawned by another projectile inherits that one's shooter, so a chain of
        // them still leads back to the first shooter. If that shooter is gone, both the player and
        // the shooter are set to null.
        const Entity* shooter = from != nullptr ? from->GetShooter() : ownerEntity;
        projectile->SetShooter(
            shooter != nullptr ? g_World->GetPlayerFromID(shooter->GetOwnerID()) : nullptr,
            shooter);
    }
    if (loadExecutor && owner.GetKind() == OwnerPointer::OP_Squad && owner.GetSquad() != nullptr)
    {
        OrderSquadIntoHold(*owner.GetSquad(), *entity);
    }
    Target spawned;
    spawned.SetEntity(*entity);
    // The spawn actions run last, on an entity that is already owned, levelled and in the world.
    // They get the new entity as their target and a default context, not the caller's.
    ExecuteActionList(DefaultActionExecuteContext(), spawnActions, owner, spawned, 3);
    return entity;
}

std::unique_ptr<Action> SpawnEntityActionInfo::Execute(const ConstOwnerPointer& owner,
                                                       const Target& target,
                                                       const ActionExecuteContext& context) const
{
    // The place is tested again at execution, since it may have been blocked after an earlier
    // check.
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    Entity* entity = Spawn(owner, target, context);
    // With a duration of 0 the entity has been spawned all the same; null here just means that no
    // action will remove it later.
    if (entity == nullptr || durationTicks == 0)
    {
        return nullptr;
    }
    // The action keeps a reference to this description, which must therefore outlive it. Its tick
    // count starts at 0.
    auto action = std::make_unique<SpawnEntityAction>(OwnerAsTarget(owner), target, *this,
                                                      entity->GetID(), 0);
    action->SetSavedSource(this);
    return action;
}

std::unique_ptr<Action> SpawnEntityActionInfo::ExecuteOnTarget(const Target& target) const
{
    return Execute(ConstOwnerPointer(), target, DefaultActionExecuteContext());
}

std::unique_ptr<Action> SpawnEntityActionInfo::RestoreRunning(const Target& owner,
                                                              const Target& target,
                                                              fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // The reads must follow the order in which SpawnEntityAction::SaveState writes: ticks first,
    // then the id.
    const int32_t ticks = in.ReadInt32();
    const uint32_t spawnedID = in.ReadUInt32();
    // The upper bound is inclusive because Update can leave the counter equal to the duration: for
    // 10 ticks, 10 is accepted and 11 throws. A saved id of 0 is accepted too, and that action
    // ends at its first update.
    if (ticks < 0 || ticks > durationTicks)
    {
        throw fs::Chunky::Exception("SpawnEntityAction: " + std::to_string(ticks) +
                                    " ticks of a spawn lasting " + std::to_string(durationTicks));
    }
    return std::make_unique<SpawnEntityAction>(owner, target, *this, spawnedID, ticks);
}
