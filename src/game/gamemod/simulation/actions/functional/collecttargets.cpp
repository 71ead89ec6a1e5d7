/*
 * Evaluates an area around an executer into a group of entities, squads or points. Load reads the
 * area operands, the executer and one filter, whose type selects the branch taken in Evaluate.
 * Evaluate resolves the operands against the environment on each call and builds a temporary area
 * from them. For units, EvaluateUnits runs the area search with CollectFunctor as its acceptance
 * test, then filters the result again and removes duplicates.
 */
#include "game/gamemod/simulation/actions/functional/collecttargets.h"

#include <algorithm>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/grouptemp.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/actions/functional/valuegetter.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/playerbits.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

namespace FunctionalActions
{
namespace
{
constexpr size_t kMaxNameLength = 256;
// Area angles are loaded in degrees and converted in Evaluate, so an operand of 90 becomes about
// 1.5708 radians.
constexpr float kDegreesToRadians = 0.017453292f;

// The living, spawned entities the validation accepts for the owner; every collision kind.
class CollectFunctor final : public AreaInfoUtil::Functor
{
public:
    CollectFunctor(const ConstOwnerPointer& owner, const TargetValidation& validation)
        : m_owner(owner), m_validation(validation)
    {
    }
    bool Accept(const Entity* entity) const override
    {
        if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive | Entity::EF_Spawned))
        {
            return false;
        }
        Target target;
        target.SetEntity(*entity);
        return m_validation.Check(m_owner, target);
    }
    // The mask joins the player and non-player bits, so ownership is left to the validation in
    // Accept.
    uint32_t GetQueryMask() const override { return kAllPlayerBits | kAllNonPlayerBits; }

private:
    ConstOwnerPointer m_owner;
    // Held by reference, so a functor must not outlive the validation; EvaluateUnits keeps it on
    // the stack for a single search.
    const TargetValidation& m_validation;
};

float NumberOf(const ValuePtr& operand, const ContextMap& environment)
{
    // A missing operand leaves this zero in place, so an omitted radius or angle counts as 0 and
    // does not fail the evaluation.
    float number = 0.0f;
    GetFloatValue(operand, environment, number);
    return number;
}

int32_t CountOf(const ValuePtr& operand, const ContextMap& environment)
{
    int32_t count = 0;
    GetIntValue(operand, environment, count);
    return count;
}

ConstOwnerPointer OwnerOf(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            return ConstOwnerPointer(target.GetEntity());
        case Target::TK_Squad:
            return ConstOwnerPointer(target.GetSquad());
        case Target::TK_Player:
            return ConstOwnerPointer(target.GetPlayer());
        default:
            // An executer that is a bare position, for example, can still search an area, but the
            // validation then gets an empty owner.
            return ConstOwnerPointer();
    }
}

Math::Vector3f HeadingOf(const Target& target)
{
    const Math::Vector3f up{0.0f, 1.0f, 0.0f};
    if (const Entity* entity = target.GetEntity())
    {
        return entity->GetHeading();
    }
    if (const Squad* squad = target.GetSquad())
    {
        // A squad faces where its leader faces. Without a leader it gets the same fixed heading as
        // a target that is neither entity nor squad.
        const Entity* leader = FindLeaderEntityInGroup(*squad);
        return leader != nullptr ? leader->GetHeading() : up;
    }
    return up;
}
}  // namespace

CollectTargets::CollectTargets() = default;
CollectTargets::~CollectTargets() = default;

bool CollectTargets::Load(AttributesInterface& attributes)
{
    attributes.EnterTable("area_info");
    m_radiusInner = ReadFloatValue("radius_inner", attributes);
    m_radius = ReadFloatValue("radius", attributes);
    m_angleLeft = ReadFloatValue("angle_left", attributes);
    m_angleRight = ReadFloatValue("angle_right", attributes);
    m_lineLength = ReadFloatValue("line_length", attributes);
    std::string areaType;
    prop::GetStringWithDefault(attributes, "area_type", "", kMaxNameLength, areaType);
    m_areaKind = FindAreaKind(areaType);
    attributes.LeaveTable();

    m_executer = ReadKeyOrExpression("executer", attributes, GetReservedKeys().executer);

    // Drops the filter results of an earlier load, since each branch below sets only its own
    // fields. A stale validation or point count would otherwise survive a change of filter type.
    m_validation.reset();
    m_entityType = nullptr;
    m_filterKind = FK_None;
    m_innerPointsCount.reset();
    m_outerPointsCount.reset();
    m_rowsCount.reset();
    std::string filter;
    // The type name of the filter is the value of the table itself, so it is read from the parent
    // before the table is entered.
    attributes.GetTableValue("filter", filter, kMaxNameLength);
    attributes.EnterTable("filter");
    if (base::EqualsNoCase(filter, "types\\filters\\collect_targets_units_info"))
    {
        m_filterKind = FK_Units;
        // Both flags default to true here although the members start as false. A units filter that
        // names neither leaves out the executer and returns squads.
        prop::GetBoolWithDefault(attributes, "exclude_self", true, m_excludeSelf);
        prop::GetBoolWithDefault(attributes, "prefer_squads", true, m_preferSquads);
        std::string typeName;
        prop::GetStringWithDefault(attributes, "entity_type_to_choose", "", kMaxNameLength,
                                   typeName);
        // An empty name leaves m_entityType null, which EvaluateUnits takes as no restriction on
        // the type.
        if (!typeName.empty())
        {
            PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
            m_entityType = groups != nullptr ? groups->GetGroup(typeName) : nullptr;
            if (m_entityType == nullptr)
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                      attributes.GetRelativeName().c_str(),
                                      "Could not find the entity blueprint for %s",
                                      typeName.c_str());
            }
        }
        // Without this table m_validation stays null, and Evaluate then returns an empty group
        // without searching.
        if (attributes.HasTable("target_info"))
        {
            attributes.EnterTable("target_info");
            m_validation = LoadTargetValidation(attributes);
            attributes.LeaveTable();
        }
    }
    else if (base::EqualsNoCase(filter, "types\\filters\\collect_targets_points_info"))
    {
        m_filterKind = FK_Points;
        m_innerPointsCount = ReadIntValue("inner_points_count", attributes);
        m_outerPointsCount = ReadIntValue("outer_points_count", attributes);
        m_rowsCount = ReadIntValue("rows_count", attributes);
    }
    // Leaves the table for an unknown filter type as well. The kind is then still FK_None, which
    // makes Evaluate return an invalid value.
    attributes.LeaveTable();
    return true;
}

ValuePtr CollectTargets::Evaluate(const ContextMap& environment) const
{
    const ValuePtr resolved = ResolveValue(m_executer, environment);
    if (resolved->GetKind() != Value::VK_Target || !TargetHasPosition(resolved->GetTarget()))
    {
        return MakeInvalid();
    }
    const Target executer = resolved->GetTarget();
    const Math::Vector3f centre = executer.GetPosition();
    const Math::Vector3f heading = HeadingOf(executer);
    // The area is built anew on each call because its operands may be keys or expressions that
    // depend on the environment. It lives until Evaluate returns, which covers the reference
    // passed to EvaluateUnits.
    const std::unique_ptr<AreaInfo> area = CreateAreaInfo(
        m_areaKind, NumberOf(m_radius, environment), NumberOf(m_radiusInner, environment),
        NumberOf(m_angleLeft, environment) * kDegreesToRadians,
        NumberOf(m_angleRight, environment) * kDegreesToRadians,
        NumberOf(m_lineLength, environment));
    if (area == nullptr)
    {
        return MakeInvalid();
    }
    switch (m_filterKind)
    {
        case FK_Points:
        {
            PositionsGroup points;
            GenerateAreaPoints(*area, centre, heading, CountOf(m_innerPointsCount, environment),
                               CountOf(m_outerPointsCount, environment),
                               CountOf(m_rowsCount, environment), points);
            return MakeValue(std::move(points));
        }
        case FK_Units:
            if (m_validation == nullptr)
            {
                // The empty group has the same type a successful search would give, so the result
                // type depends on m_preferSquads alone.
                return m_preferSquads ? MakeValue(SquadGroup{}) : MakeValue(EntityGroup{});
            }
            return EvaluateUnits(executer, centre, heading, *area);
        default:
            return MakeInvalid();
    }
}

ValuePtr CollectTargets::EvaluateUnits(const Target& executer, const Math::Vector3f& centre,
                                       const Math::Vector3f& heading, const ::AreaInfo& area) const
{
    const CollectFunctor functor(OwnerOf(executer), *m_validation);
    EntityGroupTemp found;
    CollectEntitiesInArea(functor, found, area, centre, heading);
    const bool unitExecuter =
        executer.GetKind() == Target::TK_Entity || executer.GetKind() == Target::TK_Squad;
    // Both stay null when the executer may be included or is not a unit. An entity executer sets
    // ownSquad to its whole squad, so in squad mode its squadmates cannot bring that squad into
    // the result.
    const Squad* ownSquad = unitExecuter && m_excludeSelf ? GetTargetSquad(executer) : nullptr;
    const Entity* ownEntity = unitExecuter && m_excludeSelf ? executer.GetEntity() : nullptr;
    std::vector<uint32_t> ids;
    for (const Entity* entity : found)
    {
        // Narrows what the functor accepted by also dropping unconscious entities and those of
        // another type. Blueprints are compared by pointer, so only the very group found in Load
        // matches.
        if (entity == nullptr || !IsEntityAliveAndSpawned(entity) || IsEntityUnconscious(entity) ||
            (m_entityType != nullptr && entity->GetBlueprint() != m_entityType))
        {
            continue;
        }
        if (!m_preferSquads)
        {
            // ids keeps the order of first sight, and the search through it stops an entity from
            // being listed twice.
            if (entity != ownEntity &&
                std::find(ids.begin(), ids.end(), entity->GetID()) == ids.end())
            {
                ids.push_back(entity->GetID());
            }
            continue;
        }
        Target member;
        member.SetEntity(*entity);
        const Squad* squad = GetTargetSquad(member);
        // An entity without a squad adds nothing in this mode. If entities 4, 7 and 9 are found,
        // with 4 and 9 in squad 20 and 7 in squad 12, ids becomes 20, 12: squads are ordered by
        // their first found member, not by their own id.
        if (squad == nullptr || squad == ownSquad ||
            std::find(ids.begin(), ids.end(), squad->GetID()) != ids.end())
        {
            continue;
        }
        ids.push_back(squad->GetID());
    }
    // ids holds squad ids or entity ids depending on this flag, so the group type must be chosen
    // by the same flag as in the loop.
    if (m_preferSquads)
    {
        return MakeValue(SquadGroup{std::move(ids)});
    }
    return MakeValue(EntityGroup{std::move(ids)});
}

void CollectTargets::AppendDebugString(std::string& text) const
{
    text += "CollectTargets(executer:" + OperandText(m_executer) + ", AreaInfo(" +
            std::to_string(m_areaKind) + ", radius(" + OperandText(m_radiusInner) + "," +
            OperandText(m_radius) + "), angles(" + OperandText(m_angleLeft) + "," +
            OperandText(m_angleRight) + "), line_length:" + OperandText(m_lineLength) +
            "), Filters(" + (m_excludeSelf ? "exclude_self" : "include_self") + ", " +
            (m_preferSquads ? "Squads" : "Entities") + ", " +
            (m_entityType != nullptr ? m_entityType->GetFilename() : std::string()) + "))";
}
}  // namespace FunctionalActions
