/*
 * Turns a target into a free position on the ground and runs the sub-actions there. FindSpot does
 * the search; CheckTarget and Execute both go through it and offer the sub-actions a position
 * target, so the list is not given the original target. Load resolves the blueprint names once,
 * and the later calls work on the stored pointer and id.
 */
#include "game/gamemod/simulation/actions/findopenspaceactioninfo.h"

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/subactionstate.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/propertybags/pathfindinginfo.h"

namespace
{
// Null stands for an empty name as well as an unknown one, so Load also tests the text to tell an
// omitted attribute from a wrong one.
const PropertyBagGroup* FindGroup(const std::string& name)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
}

// The position of an entity, squad or position (a player has none here).
std::optional<Math::Vector3f> PlaceOf(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
        case Target::TK_Squad:
        case Target::TK_Position:
            return target.GetPosition();
        default:
            return std::nullopt;
    }
}
}  // namespace

bool FindOpenSpaceActionInfo::Load(AttributesInterface& attributes)
{
    LoadSubActions(attributes, "subactions");
    std::string name;
    prop::GetStringWithDefault(attributes, "entity_blueprint", "", kMaxNameLength, name);
    entityBlueprint = FindGroup(name);
    prop::GetFloatWithDefault(attributes, "extra_space", 0.0f, 10.0f, 0.0f, extraSpace);
    std::string pass;
    prop::GetStringWithDefault(attributes, "pass_type", "", kMaxNameLength, pass);
    const PropertyBagGroup* passGroup = FindGroup(pass);
    passType = passGroup != nullptr ? static_cast<int32_t>(passGroup->GetID()) : -1;
    // Reported but not fatal, and handled before the blueprint check, so a load with both names
    // wrong logs both errors before it is refused.
    if (!pass.empty() && passGroup == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Invalid pass type (%s) in FindOpenSpaceAction.", pass.c_str());
    }
    if (!name.empty() && entityBlueprint == nullptr)
    {
        dbContent::LogMessage(
            dbContent::MT_Error, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
            "Invalid entity blueprint (%s) in FindOpenSpaceAction.", name.c_str());
        return false;
    }
    return true;
}

// A negative id means unset at each step, so an explicit 0 is returned as it is and hides the
// blueprint's value. With -1 here and 3 in the moving info the result is 3.
int32_t FindOpenSpaceActionInfo::GetPassType() const
{
    if (passType >= 0)
    {
        return passType;
    }
    const MovingExtInfo* moving =
        entityBlueprint != nullptr ? QueryMovingExtInfo(*entityBlueprint) : nullptr;
    if (moving != nullptr && moving->passType >= 0)
    {
        return moving->passType;
    }
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    return tuning != nullptr ? tuning->defaultPassType : -1;
}

std::optional<Math::Vector3f> FindOpenSpaceActionInfo::FindSpot(const ConstOwnerPointer& owner,
                                                                const Target& target) const
{
    const std::optional<Math::Vector3f> origin = PlaceOf(OwnerAsTarget(owner));
    const std::optional<Math::Vector3f> goal = PlaceOf(target);
    if (!origin || !goal)
    {
        return std::nullopt;
    }
    // A blueprint whose load is not complete is not queried; it counts as having no footprint,
    // which leaves extraSpace alone to set the size.
    const EntityExtInfo* footprint = entityBlueprint != nullptr && entityBlueprint->IsLoadComplete()
                                         ? Query<EntityExtInfo>(*entityBlueprint)
                                         : nullptr;
    // A simBoxX of 1.5 with an extraSpace of 2 gives 3.5; without a footprint the result is 2.
    const float extentX = (footprint != nullptr ? footprint->simBoxX : 0.0f) + extraSpace;
    const int32_t size = GroundDynamicsUtils::ComputePathfindingSize(extentX);
    // A unit without a blueprint of its own looks for ground room.
    const int32_t passType = entityBlueprint != nullptr
                                 ? GroundDynamicsUtils::GetBlueprintPathingLayer(entityBlueprint)
                                 : 0;
    // The search works on the ground plane, so the y of these two-dimensional points carries the
    // world's z.
    Math::Vector2f spot;
    if (!GroundDynamicsUtils::FindNearestPassablePoint({goal->x, goal->z}, {origin->x, origin->z},
                                                       passType, size, nullptr, spot))
    {
        return std::nullopt;
    }
    // A spot of (12, 30) becomes x 12 and z 30 with the ground's height between them; the heights
    // of owner and target play no part.
    return Math::Vector3f{spot.x, GroundHeightAt(spot.x, spot.y), spot.y};
}

// Looks at the sub-actions only; an owner without a position can pass here and still fail later in
// FindSpot.
bool FindOpenSpaceActionInfo::CheckOwner(const ConstOwnerPointer& owner) const
{
    return ActionListCheckOwner(subActions, owner);
}

bool FindOpenSpaceActionInfo::CheckTarget(const ConstOwnerPointer& owner,
                                          const Target& target) const
{
    const std::optional<Math::Vector3f> spot = FindSpot(owner, target);
    return spot && ActionListCheckTarget(subActions, owner, PositionTarget(*spot));
}

std::unique_ptr<Action> FindOpenSpaceActionInfo::Execute(const ConstOwnerPointer& owner,
                                                         const Target& target,
                                                         const ActionExecuteContext&) const
{
    // The spot from an earlier CheckTarget is not kept, since owner and target may have moved; the
    // price is a second search.
    const std::optional<Math::Vector3f> spot = FindSpot(owner, target);
    if (!spot || !ActionListCheckTarget(subActions, owner, PositionTarget(*spot)))
    {
        return nullptr;
    }
    // The caller's context is not passed on: the sub-actions start with the default one.
    auto state =
        std::make_unique<SubActionState>("FindOpenSpaceAction", OwnerAsTarget(owner),
                                         PositionTarget(*spot), DefaultActionExecuteContext());
    state->Start(subActions, DefaultActionExecuteContext(), false);
    return state;
}
