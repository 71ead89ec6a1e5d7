/*
 * Decides how a squad stands: which formation it uses, which way the formation is turned, which
 * element each member belongs to and who leads. A forced formation overrides the one chosen from
 * the members' cover. The execute event turns the formation, advances the timers, picks a
 * formation and then redistributes members if m_needsRecalc was set, in that order; joins,
 * departures and starting spawns redistribute at once. Element 0 is the core, 1 the support, 2 the
 * left flank and 3 the right. Element numbers, leader flags and spots live on each member's
 * ElementExt, not here.
 */
#include "game/gamemod/simulation/extensions/squadformationext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/formation/formationplacement.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/squadstatemove.h"

namespace
{
constexpr float kSpacing = 2.0f;
constexpr uint32_t kNoFormation = 0xFFFFFFFF;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;

// Adds or subtracts a single full turn, which is enough for angles within one turn of the range
// -pi to pi. An angle of 4 becomes about -2.28; an angle of 10 would become about 3.72 and still
// lie outside.
float WrapOnce(float angle)
{
    return angle < -kPi ? angle + kTwoPiF : (angle > kPi ? angle - kTwoPiF : angle);
}

// The squad's move state while it is the running state, else null.
const SquadStateMove* RunningMoveState(const SquadController& controller)
{
    // The cast gives null when another state is running, so callers must test the result before
    // asking for a destination.
    return dynamic_cast<const SquadStateMove*>(controller.GetStateProcessor().GetCurrentState());
}
}  // namespace

SquadFormationExt::SquadFormationExt(SquadController& controller)
    : SquadExtension(controller, EXTF_ExecuteAtStart)
{
    // The squad begins with its blueprint's formation for no cover; UpdateFormationChoice replaces
    // it later if the members stand in something else.
    m_current = GetFormationGroupForCoverType(CoverQueries::kNoCover);
}

std::unique_ptr<Extension> SquadFormationExt::Make(SquadController& controller,
                                                   const SquadExtensionEntry& /*entry*/)
{
    return std::make_unique<SquadFormationExt>(controller);
}

int32_t SquadFormationExt::GetExtensionID() const
{
    return SEXTID_Formation;
}

void SquadFormationExt::SetHeading(const Math::Vector2f& heading)
{
    const float length = std::sqrt(heading.x * heading.x + heading.y * heading.y);
    // A zero, NaN or overflowing heading is dropped and the previous one kept, because dividing by
    // such a length would spoil the direction. The heading (3, 4) has length 5 and is stored as
    // (0.6, 0.8). GetSlotOffset counts on this unit length to keep its spacing.
    if (!std::isfinite(length) || length <= 0.0f)
    {
        return;
    }
    m_heading = {heading.x / length, heading.y / length};
}

Math::Vector2f SquadFormationExt::GetSlotOffset(uint32_t slot) const
{
    if (slot == 0)
    {
        return {0.0f, 0.0f};
    }
    // Across (right of the heading) and along it, in the formation's own frame.
    const uint32_t pairIndex = (slot + 1) / 2;  // slots 1 and 2 form the first pair
    const float pair = static_cast<float>(pairIndex);
    // Odd slots go left and even slots right, and each pair stands one spacing further out and
    // back, which makes a wedge behind slot 0. Slot 3 belongs to pair 2 and gets across -4 and
    // along -4; slot 4 gets across 4 and along -4.
    const float across = (slot % 2 == 1 ? -1.0f : 1.0f) * kSpacing * pair;
    const float along = -kSpacing * pair;
    // The heading turned a quarter clockwise: for (0, 1) it is (1, 0), so slot 3 ends up at (-4,
    // -4).
    const Math::Vector2f right{m_heading.y, -m_heading.x};
    return {right.x * across + m_heading.x * along, right.y * across + m_heading.y * along};
}

const PropertyBagGroup* SquadFormationExt::GetFormationGroupForCoverType(int32_t coverType) const
{
    // A forced formation is returned for whatever cover type is asked, without consulting the
    // blueprint.
    if (m_override != nullptr)
    {
        return m_override;
    }
    const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
    const SquadFormationExtInfo* info = QueryOfGroupType<SquadFormationExtInfo>(blueprint);
    const PropertyBagGroup* group = info != nullptr ? info->GetFormationGroup(coverType) : nullptr;
    // A group without a FormationBag counts as no formation, so callers can take a non-null result
    // from the blueprint as usable.
    return group != nullptr && QueryOfGroupType<FormationBag>(group) != nullptr ? group : nullptr;
}

const FormationBag* SquadFormationExt::GetFormationForCoverType(int32_t coverType) const
{
    const PropertyBagGroup* group = GetFormationGroupForCoverType(coverType);
    return group != nullptr ? QueryOfGroupType<FormationBag>(group) : nullptr;
}

const PropertyBagGroup* SquadFormationExt::GetFormationGroupForArea(
    const Math::Vector2f& point) const
{
    // Without installed cover queries each point counts as having no cover.
    const CoverQueries* cover = CoverQueries::Installed();
    return GetFormationGroupForCoverType(cover != nullptr ? cover->GetCoverTypeAt(point)
                                                          : CoverQueries::kNoCover);
}

const FormationBag* SquadFormationExt::GetFormation() const
{
    // The forced formation wins over m_current, which is left in place and takes effect again as
    // soon as the override is cleared.
    const PropertyBagGroup* group = m_override != nullptr ? m_override : m_current;
    return group != nullptr ? QueryOfGroupType<FormationBag>(group) : nullptr;
}

std::span<const Math::Vector2f> SquadFormationExt::GetElementOffsets(int32_t element,
                                                                     size_t count) const
{
    const FormationBag* formation = GetFormation();
    if (formation == nullptr)
    {
        // Without a formation the built-in wedge serves element 0 and the other elements get an
        // empty span. The span points into m_fixedOffsets, which the next such call refills, so a
        // caller must not hold on to it.
        m_fixedOffsets.clear();
        for (size_t k = 0; element == 0 && k < count; ++k)
        {
            m_fixedOffsets.push_back(GetFormationSpaceOffset(static_cast<uint32_t>(k)));
        }
        return m_fixedOffsets;
    }
    const PropertyBagVector<Math::Vector2f>& row = formation->GetElementRow(element);
    // The result can be shorter than count when the formation has fewer spots in that row, so
    // callers should go by the span's size.
    return std::span<const Math::Vector2f>(row).first(std::min(count, row.size()));
}

Math::Vector2f SquadFormationExt::GetFormationSpaceOffset(uint32_t slot) const
{
    if (slot == 0)
    {
        return {0.0f, 0.0f};
    }
    const uint32_t pairIndex = (slot + 1) / 2;  // slots 1 and 2 form the first pair
    const float pair = static_cast<float>(pairIndex);
    // The same wedge as in GetSlotOffset but left unrotated: x is across and y is along. A change
    // to the spacing pattern has to be made in both methods to keep them in step.
    return {(slot % 2 == 1 ? -1.0f : 1.0f) * kSpacing * pair, -kSpacing * pair};
}

float SquadFormationExt::GetHeadingAngle() const
{
    constexpr float kTwoPi = 6.28318531f;
    float angle = Numbrel::Atan2(m_heading.x, m_heading.y);
    angle = angle < 0.0f ? angle + kTwoPi : angle;
    // Brings the angle into 0 up to but not including a full turn. A tiny negative angle plus a
    // full turn can round to exactly a full turn, which is why the upper end is tested after the
    // addition and mapped to 0.
    return angle >= kTwoPi ? 0.0f : angle;
}

void SquadFormationExt::SetForcedFormation(const PropertyBagGroup* formation)
{
    if (formation == nullptr)
    {
        ClearForcedFormation();
        return;
    }
    // Read before m_override changes. Replacing one forced formation with another is not a change
    // of override, so OnOverrideChanged is skipped and the members' preferred spots are kept.
    const bool wasOverridden = IsOverridden();
    m_override = formation;
    // Snaps the formation straight to the heading instead of letting UpdateFormationAngle turn it
    // there step by step.
    m_formationAngle = Numbrel::Atan2(m_heading.x, m_heading.y);
    m_needsRecalc = true;
    m_formTimer = kFormTimerIdle;
    // Sent after the fields are set, so a listener that asks for the formation during the event
    // already gets the new one.
    GetController().SendEvent(SimEvent(SimEvent::SE_FormationChanged));
    if (!wasOverridden)
    {
        OnOverrideChanged();
    }
}

void SquadFormationExt::ClearForcedFormation()
{
    const bool wasOverridden = IsOverridden();
    m_override = nullptr;
    // Released (or asked to be while none is forced): spread again and free to change at once.
    m_formationAngle = Numbrel::Atan2(m_heading.x, m_heading.y);
    m_needsRecalc = true;
    m_formTimer = kFormTimerIdle;
    GetController().SendEvent(SimEvent(SimEvent::SE_FormationChanged));
    if (wasOverridden)
    {
        OnOverrideChanged();
    }
}

void SquadFormationExt::OnOverrideChanged()
{
    const bool preserve = IsOverridden();
    // Spots are reset only when the preserve flag really flips, since a reset makes the members
    // lose the places they hold.
    if (preserve != m_preserveSpots)
    {
        m_preserveSpots = preserve;
        ResetPreferredSpots();
    }
}

void SquadFormationExt::ResetPreferredSpots()
{
    for (uint32_t id : GetSquad().GetMemberIDs())
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (ElementExt* ext = entity != nullptr ? ElementExt::Of(*entity) : nullptr)
        {
            // A spot of -1 means none is chosen. The speed multiplier goes back to 1 with it,
            // because a slowdown or hurry worked out for the old spot would otherwise stay on the
            // member.
            ext->SetPreferredSpot(-1);
            ext->SetSpotSpeedMultiplier(1.0f);
        }
    }
    m_assignedSpots = false;
}

void SquadFormationExt::IssueReformOrder()
{
    Squad& squad = const_cast<Squad&>(GetSquad());
    if (g_World == nullptr)
    {
        return;
    }
    Target whole;
    whole.SetSquad(squad);
    Target here;
    // The destination is the squad's own position, so the squad re-forms where it stands, facing
    // its current heading. The heading's y component becomes z in the world direction.
    here.SetPosition(whole.GetPosition());
    Target facing;
    facing.SetDirection({m_heading.x, 0.0f, m_heading.y});
    WorldCommand command(SCMD_Move, WorldCommand::PT_Immediate, squad.GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
    // The order goes out only if both targets could be packed into it; otherwise the squad stays
    // as it is.
    if (PackCommandDualTarget(command, here, facing))
    {
        g_World->DoCommand(command);
    }
}

void SquadFormationExt::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{"Type: SquadFormationExt",
                              "ExtensionID",
                              "needs recalc",
                              "form timer",
                              "form want timer",
                              "preserve formations spots",
                              "formation angle",
                              "assigned formation spots",
                              ""};
    // The values line up one by one with the names in s_run, with CRCOpen taking the first name
    // and CRCClose the last. A new value needs its name at the same position.
    s_run.Add(block, CRCOpen{}, GetTokenID(), m_needsRecalc, m_formTimer, m_formWantTimer,
              m_preserveSpots, m_formationAngle, m_assignedSpots, CRCClose{});
}

void SquadFormationExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SQFM", 4);
    auto& out = chunky.GetAdapter();
    out.WriteFloat(m_heading.x);
    out.WriteFloat(m_heading.y);
    out.WriteBool(m_preserveSpots);
    // Formations are saved by group ID, since a pointer means nothing in the next session;
    // kNoFormation stands for null.
    out.WriteUInt32(m_override != nullptr ? m_override->GetID() : kNoFormation);
    out.WriteFloat(m_formationAngle);
    out.WriteBool(m_needsRecalc);
    out.WriteInt32(m_formTimer);
    out.WriteInt32(m_formWantTimer);
    out.WriteUInt32(m_current != nullptr ? m_current->GetID() : kNoFormation);
    // Added at the end in version 4. LoadExt reads the older fields first and stops early for
    // older chunks, so new fields belong after this one, together with a higher version.
    out.WriteBool(m_assignedSpots);
    chunky.PopChunk();
}

bool SquadFormationExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!SquadExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SQFM", 4);
    auto& in = chunky.GetAdapter();
    const float x = in.ReadFloat();
    const float z = in.ReadFloat();
    const bool preserve = in.ReadBool();
    uint32_t overrideID = kNoFormation;
    float angle = 0.0f;
    // Each version only appended fields: 2 the forced formation and its angle, 3 the recalculation
    // flag, the timers and the current formation, 4 the assigned flag. A version 2 chunk therefore
    // gives five values, and the rest come from the defaults set here.
    if (header.GetVersion() >= 2)
    {
        overrideID = in.ReadUInt32();
        angle = in.ReadFloat();
    }
    // These start from the object's present values, so a chunk older than version 3 leaves them as
    // the constructor or later play set them.
    bool needsRecalc = m_needsRecalc;
    int32_t formTimer = m_formTimer;
    int32_t formWantTimer = m_formWantTimer;
    uint32_t currentID = m_current != nullptr ? m_current->GetID() : kNoFormation;
    if (header.GetVersion() >= 3)
    {
        needsRecalc = in.ReadBool();
        formTimer = in.ReadInt32();
        formWantTimer = in.ReadInt32();
        currentID = in.ReadUInt32();
    }
    const bool assigned = header.GetVersion() >= 4 ? in.ReadBool() : false;
    chunky.PopChunk();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* formation = overrideID != kNoFormation && groups != nullptr
                                            ? groups->GetGroup(BGT_Formation, overrideID)
                                            : nullptr;
    const PropertyBagGroup* current = currentID != kNoFormation && groups != nullptr
                                          ? groups->GetGroup(BGT_Formation, currentID)
                                          : nullptr;
    // A saved ID that no longer names a formation group fails the load instead of quietly turning
    // into no formation. Nothing has been assigned yet at this point, so a refused chunk leaves
    // the extension unchanged, and the chunk itself is already popped.
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(angle) ||
        (overrideID != kNoFormation && formation == nullptr) ||
        (currentID != kNoFormation && current == nullptr) || formTimer < 0 || formWantTimer < 0)
    {
        return false;
    }
    m_needsRecalc = needsRecalc;
    m_formTimer = formTimer;
    m_formWantTimer = formWantTimer;
    m_current = current;
    m_heading = {x, z};
    m_preserveSpots = preserve;
    m_override = formation;
    // Before version 4 the angle was kept only while overridden.
    m_formationAngle = header.GetVersion() >= 4 || formation != nullptr ? angle : 0.0f;
    m_assignedSpots = assigned;
    return true;
}

SquadFormationExt* SquadFormationExt::OfSquad(const Squad* squad)
{
    return ExtensionCast<SquadFormationExt*>(GetSquadFormationExt(squad));
}

namespace
{
using MemberList = std::vector<const Entity*>;

// The member lists of one element each, lent (scratchvector.h) like every list of the
// distribution, so that it allocates nothing once warm.
struct ElementLists
{
    std::array<ScratchVector<const Entity*>, kFormationElementCount> lent;
    MemberList& operator[](size_t element) { return lent[element].Get(); }
};

const Entity* MemberEntity(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

// Takes from the pool the first member whose element is the first preference, else the second
// and so on; the pool's last member when none matches.
const Entity* PickWithPreferences(MemberList& pool, std::initializer_list<int32_t> preferences)
{
    // The preferences form the outer loop, so a later pool member with the first preference beats
    // an earlier one with the second. With elements 1, 0 in the pool and preferences 0, -1, 1 the
    // second member is taken.
    for (int32_t preference : preferences)
    {
        for (auto it = pool.begin(); it != pool.end(); ++it)
        {
            const ElementExt* ext = ElementExt::Of(**it);
            if (ext != nullptr && ext->GetElementID() == preference)
            {
                const Entity* picked = *it;
                pool.erase(it);
                return picked;
            }
        }
    }
    // The pool must not be empty here; the callers test its size before each pick. Members without
    // an ElementExt match no preference and can leave the pool only by this route.
    const Entity* picked = pool.back();
    pool.pop_back();
    return picked;
}

// 10 x the ground footprint, +3 forced leader, +2 squad leader before, else +1 element leader
// before; -1 without ground dynamics.
int32_t LeaderScore(const Entity& entity, const ElementExt& ext)
{
    const EntityController* controller = entity.GetController();
    const EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr;
    PathingParams params;
    if (dynamics == nullptr || dynamics->GetDynamicsType() != EntityDynamics::DT_Ground ||
        !GroundDynamicsUtils::GetEntityPathingParams(&entity, params))
    {
        // Still allowed to lead: the election takes the first candidate whatever its score, so an
        // element made up of such members gets a leader too.
        return -1;
    }
    // Footprint outweighs the flags, whose bonus is at most 5. A member of size 2 that is forced
    // and was squad leader scores 25 and loses to an unflagged one of size 3 with 30. Among equal
    // sizes the bonus for earlier leaders keeps leadership from jumping about.
    int32_t score = 10 * params.size;
    score += ext.IsForcedLeader() ? 3 : 0;
    score += ext.IsSquadLeader() ? 2 : (ext.IsElementLeader() ? 1 : 0);
    return score;
}
}  // namespace

// Works in stages: sort the members into their present elements, cut each element to its target,
// even out the flanks, refill from the pool, then elect leaders. Members keep their element where
// the targets allow it, so a loss or a newcomer moves as few of them as possible.
void SquadFormationExt::DistributeElements()
{
    const Squad& squad = GetSquad();
    ScratchVector<const Entity*> membersLent;
    MemberList& members = membersLent.Get();
    for (uint32_t id : squad.GetMemberIDs())
    {
        if (const Entity* entity = MemberEntity(id))
        {
            members.push_back(entity);
        }
    }
    if (members.empty())
    {
        return;
    }
    if (members.size() == 1)
    {
        // A lone member becomes the core and holds both leader roles, with no need for targets or
        // an election.
        if (ElementExt* ext = ElementExt::Of(*members[0]))
        {
            ext->SetElementLeader(true);
            ext->SetSquadLeader(true);
            ElementExt::SetElementID(*members[0], 0);
        }
        return;
    }
    // The members by their element now; a forced leader (else the first setup-weapon carrier)
    // goes to element 0.
    const bool anyForced = std::any_of(members.begin(), members.end(),
                                       [](const Entity* entity)
                                       {
                                           const ElementExt* ext = ElementExt::Of(*entity);
                                           return ext != nullptr && ext->IsForcedLeader();
                                       });
    ScratchVector<const Entity*> forcedLent;
    MemberList& forced = forcedLent.Get();
    ElementLists current;
    ElementLists added;
    ScratchVector<const Entity*> poolLent;
    MemberList& pool = poolLent.Get();
    for (const Entity* entity : members)
    {
        const ElementExt* ext = ElementExt::Of(*entity);
        if (ext == nullptr)
        {
            pool.push_back(entity);
        }
        else if (ext->IsForcedLeader() ||
                 (!anyForced && forced.empty() && GetEntitySetupWeapon(entity) != nullptr))
        {
            // Kept apart from the current elements so that trimming cannot push these members out
            // of element 0.
            forced.push_back(entity);
        }
        else if (ext->GetElementID() >= 0 && ext->GetElementID() < kFormationElementCount)
        {
            current[static_cast<size_t>(ext->GetElementID())].push_back(entity);
        }
        else
        {
            pool.push_back(entity);
        }
    }
    const PropertyBagGroup* blueprint = squad.GetBlueprint();
    const SquadFormationExtInfo* info = QueryOfGroupType<SquadFormationExtInfo>(blueprint);
    const SquadDistributionBag* distribution =
        info != nullptr ? QueryOfGroupType<SquadDistributionBag>(info->squadDistribution) : nullptr;
    // Without a distribution for this squad the whole squad belongs to element 0. Five members
    // then give the targets 5, 0, 0, 0, and members of other elements are trimmed into the pool.
    const SquadDistributionBag::Row targets =
        distribution != nullptr
            ? distribution->GetRow(members.size())
            : SquadDistributionBag::Row{static_cast<int32_t>(members.size()), 0, 0, 0};
    const auto target = [&](int32_t e) { return targets[static_cast<size_t>(e)]; };
    const auto size = [](const MemberList& list) { return static_cast<int32_t>(list.size()); };
    for (const Entity* entity : forced)
    {
        ElementExt::SetElementID(*entity, 0);
        added[0].push_back(entity);
    }
    // Trim each element to its target, the last members first.
    for (int32_t e = 0; e < kFormationElementCount; ++e)
    {
        MemberList& list = current[static_cast<size_t>(e)];
        // The forced members count towards the target but are not in the trimmed list. With a
        // target of 3 for element 0, one forced and three current members, one current member goes
        // to the pool.
        while (!list.empty() && size(list) + size(added[static_cast<size_t>(e)]) > target(e))
        {
            pool.push_back(list.back());
            list.pop_back();
        }
    }
    // Balance the flanks.
    const int32_t c2 = size(current[2]) + size(added[2]);
    const int32_t c3 = size(current[3]) + size(added[3]);
    // Stops when the list runs out, so the number of removals may exceed its length.
    const auto trim = [&](MemberList& list, int32_t times)
    {
        for (int32_t i = 0; i < times && !list.empty(); ++i)
        {
            pool.push_back(list.back());
            list.pop_back();
        }
    };
    // The larger flank is cut to the size of the smaller. With 3 on the left and 1 on the right,
    // two left members go to the pool, from where the flanks are refilled in pairs.
    if (c3 < c2 && !current[2].empty())
    {
        trim(current[2], c2 - c3);
    }
    else if (c2 < c3 && !current[3].empty())
    {
        trim(current[3], c3 - c2);
    }
    // The forced members join only now, after the trimming, so from here on the list sizes count
    // everybody assigned.
    for (int32_t e = 0; e < kFormationElementCount; ++e)
    {
        MemberList& list = current[static_cast<size_t>(e)];
        list.insert(list.end(), added[static_cast<size_t>(e)].begin(),
                    added[static_cast<size_t>(e)].end());
    }
    const auto assign = [&](int32_t e, const Entity* entity)
    {
        ElementExt::SetElementID(*entity, e);
        current[static_cast<size_t>(e)].push_back(entity);
    };
    while (size(current[0]) < target(0) && !pool.empty())
    {
        // Former core members come first, then unassigned ones, then support. Flank members are
        // taken last, when nothing else matches.
        assign(0, PickWithPreferences(pool, {0, -1, 1}));
    }
    if (target(2) != 0 && target(3) != 0)
    {
        // Flanks grow by one on each side or not at all, so two members must be left in the pool.
        // With a single one left it goes to the support or the core and the flanks stay even.
        while (pool.size() > 1 && size(current[2]) < target(2) && size(current[3]) < target(3))
        {
            assign(2, PickWithPreferences(pool, {2, -1, 0, 1}));
            assign(3, PickWithPreferences(pool, {3, -1, 0, 1}));
        }
    }
    while (!pool.empty() && size(current[1]) < target(1))
    {
        assign(1, PickWithPreferences(pool, {1, -1}));
    }
    // Whoever is left joins the core even beyond its target, so no member of the pool ends up
    // without an element.
    for (const Entity* entity : pool)
    {
        assign(0, entity);
    }
    // One leader per element, the first elected also the squad's.
    bool squadLeaderChosen = false;
    for (size_t element = 0; element < kFormationElementCount; ++element)
    {
        const MemberList& list = current[element];
        ElementExt* winner = nullptr;
        int32_t best = 0;
        uint32_t bestID = 0;
        for (const Entity* entity : list)
        {
            ElementExt* ext = ElementExt::Of(*entity);
            if (ext == nullptr)
            {
                continue;
            }
            // The score must be read before the flags are cleared, since it includes the bonus for
            // having led until now. Clearing them on each candidate first leaves exactly one
            // leader once the winner is set after the loop.
            const int32_t score = LeaderScore(*entity, *ext);
            ext->SetElementLeader(false);
            ext->SetSquadLeader(false);
            // Equal scores are settled by the lower entity ID, so the result does not depend on
            // the order of the list and is the same on each machine of a synchronised game.
            if (winner == nullptr || score > best || (score == best && entity->GetID() < bestID))
            {
                winner = ext;
                best = score;
                bestID = entity->GetID();
            }
        }
        if (winner != nullptr)
        {
            winner->SetElementLeader(true);
            // Elements are visited from 0 upwards, so the squad leader comes from the core if it
            // has a candidate, otherwise from the next element that has one.
            winner->SetSquadLeader(!squadLeaderChosen);
            squadLeaderChosen = true;
        }
    }
}

void SquadFormationExt::UpdateFormationChoice()
{
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    // No automatic change while a formation is forced, while the tuning is unavailable, or until
    // enough steps have passed since the last change. The want timer is left alone in these cases.
    if (m_override != nullptr || tuning == nullptr ||
        m_formTimer <= tuning->minTimeBetweenFormationChanges)
    {
        return;
    }
    // The cover type most members stand in; ties go to the lower type.
    const CoverQueries* covers = CoverQueries::Installed();
    // A member used as scratch space, so its memory is reused from one step to the next. It must
    // be cleared before counting.
    std::vector<int32_t>& counts = m_coverTypeCounts;
    counts.clear();
    for (uint32_t id : GetSquad().GetMemberIDs())
    {
        const Entity* entity = MemberEntity(id);
        const int32_t type =
            entity != nullptr && covers != nullptr ? covers->GetEntityCoverType(*entity) : -1;
        // Negative types mean no reading for that member. The upper limit bounds how far the
        // resize below can grow the array.
        if (type >= 0 && type < 4096)
        {
            counts.resize(std::max(counts.size(), static_cast<size_t>(type) + 1), 0);
            ++counts[static_cast<size_t>(type)];
        }
    }
    int32_t wanted = CoverQueries::kNoCover;
    for (size_t i = 0; i < counts.size(); ++i)
    {
        if (counts[i] > 0 && (wanted < 0 || counts[i] > counts[static_cast<size_t>(wanted)]))
        {
            wanted = static_cast<int32_t>(i);
        }
    }
    const PropertyBagGroup* group = GetFormationGroupForCoverType(wanted);
    if (group != nullptr && group != m_current)
    {
        // The wish for another formation has to last before it is granted, which stops a squad at
        // the edge of cover from flickering. With a minimum of 8 the first eight calls return here
        // and the ninth makes the change.
        if (++m_formWantTimer <= tuning->minTimeBeforeFormationChanges)
        {
            return;
        }
        // Restarts the wait between changes. If the timer was idle, this is also what sets it
        // counting, because the execute event skips the idle value.
        m_formTimer = 0;
        m_current = group;
    }
    // Reached after a change, and also when the current formation is still the wanted one or none
    // is found, so an interrupted wish starts again from 0.
    m_formWantTimer = 0;
}

void SquadFormationExt::UpdateFormationAngle()
{
    const FormationBag* formation = GetFormation();
    if (formation == nullptr)
    {
        return;
    }
    // Kept for comparison: a difference after the symmetry steps shows that the spots no longer
    // mean the same places.
    const float stored = m_formationAngle;
    const float b = WrapOnce(Numbrel::Atan2(m_heading.x, m_heading.y));
    float c = WrapOnce(stored);
    const float step = formation->symmetryAngle;
    const float turn = formation->turnRate;
    // Whole symmetry steps towards the heading while each brings it closer.
    if (step > 0.0f && std::isfinite(step))
    {
        // A symmetric formation looks the same after a whole step, so jumping saves most of the
        // turn. With a step of 1.57, an angle of 0 and a heading of 1.2, the distance falls from
        // 1.2 to 0.37 and the angle becomes 1.57; a further step would increase the distance, so
        // the loop ends.
        while (b > c && std::fabs(b - c) > std::fabs(b - (c + step)))
        {
            c += step;
        }
        while (c > b && std::fabs(b - c) > std::fabs(b - (c - step)))
        {
            c -= step;
        }
    }
    // Also true when WrapOnce alone altered the stored angle.
    if (c != stored)
    {
        ResetPreferredSpots();  // a symmetry step renumbers the spots
    }
    // Turns by at most the turn rate and stops exactly on the heading. Following on from 1.57
    // towards 1.2 with a rate of 0.1, this call stores 1.47 and the later ones close the rest.
    if (b > c)
    {
        c = std::min(b, c + turn);
    }
    else if (c > b)
    {
        c = std::max(b, c - turn);
    }
    m_formationAngle = c;
}

void SquadFormationExt::UpdateSpotSpeedMultipliers()
{
    SpotDistances distances;
    const float sum = SumSpotDistances(GetSquad(), distances);
    const size_t count = GetSquad().GetMemberCount();
    const float mean = count > 0 ? sum / static_cast<float>(count) : sum;
    for (const auto& [member, distance] : distances)
    {
        ElementExt* ext = ElementExt::Of(*member);
        float multiplier = 1.0f;
        // Members within one unit of the average distance to their spots move at normal speed,
        // which avoids constant small corrections.
        if (std::fabs(mean - distance) <= 1.0f)
        {
            multiplier = 1.0f;
        }
        else if (ext->IsElementLeader() && ext->GetPreferredSpot() == 0)
        {
            // An element leader on spot 0 slows down so the others can catch up: at a mean of 4 it
            // moves at 0.96, and from a mean of 5 the slowdown stays at 0.95.
            multiplier = 1.0f - std::min(0.01f * mean, 0.05f);
        }
        else
        {
            // The others hurry: a mean of 4 gives 1.2, and from a mean of 10 the multiplier stays
            // at 1.5.
            multiplier = 1.0f + std::min(0.05f * mean, 0.5f);
        }
        ext->SetSpotSpeedMultiplier(multiplier);
    }
}

void SquadFormationExt::FlipElements(const Math::Vector2f& point, const Math::Vector2f& direction)
{
    // While the spots are preserved the members keep their elements, so the layout is not
    // mirrored.
    if (m_preserveSpots || g_World == nullptr)
    {
        return;
    }
    std::array<std::vector<const Entity*>, kFormationElementCount> elements;
    for (uint32_t id : GetSquad().GetMemberIDs())
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        const ElementExt* ext = entity != nullptr ? ElementExt::Of(*entity) : nullptr;
        if (ext != nullptr && ext->GetElementID() >= 0 &&
            ext->GetElementID() < kFormationElementCount)
        {
            elements[static_cast<size_t>(ext->GetElementID())].push_back(entity);
        }
    }
    const auto side = [&](const Entity* entity)
    {
        const Math::Vector2f p = entity->GetPosition2D();
        // Positive to the right of the direction: for (0, 1) it is simply p.x - point.x. The flank
        // test below relies on this sign.
        return direction.y * (p.x - point.x) - direction.x * (p.y - point.y);
    };
    const auto along = [&](const Entity* entity)
    {
        const Math::Vector2f p = entity->GetPosition2D();
        return direction.x * (p.x - point.x) + direction.y * (p.y - point.y);
    };
    // One right-flank member on the right or on the line, or one left-flank member on the left, is
    // enough to keep the layout. Only when the present flanks lie wholly on the wrong sides are
    // they exchanged.
    if (std::any_of(elements[3].begin(), elements[3].end(),
                    [&](const Entity* e) { return side(e) >= 0.0f; }) ||
        std::any_of(elements[2].begin(), elements[2].end(),
                    [&](const Entity* e) { return side(e) < 0.0f; }))
    {
        return;  // the flanks face correctly
    }
    const bool coreAndSupport = !elements[0].empty() && !elements[1].empty();
    if (elements[2].empty() && elements[3].empty())
    {
        // Without flanks only a support wholly ahead of the core turns the layout around.
        float coreFront = -std::numeric_limits<float>::max();
        float supportBack = std::numeric_limits<float>::max();
        for (const Entity* entity : elements[0])
        {
            coreFront = std::max(coreFront, along(entity));
        }
        for (const Entity* entity : elements[1])
        {
            supportBack = std::min(supportBack, along(entity));
        }
        // Compares the rearmost support member with the foremost core member. With the core front
        // at 3 and the support back at 5 the whole support is ahead and the swap goes on; at 2
        // they overlap and nothing changes.
        if (!coreAndSupport || !(supportBack > coreFront))
        {
            return;
        }
    }
    // The swapped elements may not fit their targets any more, for example when core and support
    // differ in size, so the next execute event distributes the members again.
    m_needsRecalc = true;
    const auto give = [](const std::vector<const Entity*>& list, int32_t element)
    {
        for (const Entity* entity : list)
        {
            ElementExt::SetElementID(*entity, element);
        }
    };
    // The lists were filled before any number changed, so giving the left flank number 3 first
    // does not mix it with the old right flank.
    give(elements[2], 3);
    give(elements[3], 2);
    if (coreAndSupport)
    {
        give(elements[0], 1);
        give(elements[1], 0);
    }
}

void SquadFormationExt::OnMemberKilled(const Entity& member)
{
    const ElementExt* ext = ElementExt::Of(member);
    const int32_t element = ext != nullptr ? ext->GetElementID() : -1;
    // The loss is reported for the two flanks only.
    if ((element != 2 && element != 3) || g_World == nullptr)
    {
        return;
    }
    for (uint32_t id : GetSquad().GetMemberIDs())
    {
        // The dead member may still be on the squad's list, so it is left out by ID; otherwise it
        // would count as a survivor of its own element.
        const Entity* other = id != member.GetID() ? g_World->GetEntityFromID(id) : nullptr;
        const ElementExt* otherExt = other != nullptr ? ElementExt::Of(*other) : nullptr;
        if (otherExt != nullptr && otherExt->GetElementID() == element)
        {
            return;
        }
    }
    if (GameEventSys* events = GameEventSys::Instance())
    {
        // Sent when no other member of the flank was found, so it marks the loss of the whole
        // element and not of a single member.
        events->SendEvent(ElementLostGameEvent(g_World->GetPlayerFromID(member.GetOwnerID()),
                                               GetSquad().GetID(), element));
    }
}

void SquadFormationExt::OnEvent(const SimEvent& event)
{
    SquadExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Execute:
        {
            const Squad* squad = &GetSquad();
            // Ends the step before the timers are touched, so formation waiting times do not run
            // while no member is alive and spawned.
            if (!IsAnySquadMemberAliveAndSpawned(squad))
            {
                break;
            }
            if (m_preserveSpots && GetFormation() != nullptr && IsSquadMoving(squad))
            {
                const SquadStateMove* move = RunningMoveState(GetController());
                // The angle is left alone while the move's destination has entities to face.
                // Without a running move state there is no such destination and the formation
                // keeps following the heading.
                if (move == nullptr || !move->GetDestinationFormation().HasEntitiesToFace())
                {
                    UpdateFormationAngle();
                }
                UpdateSpotSpeedMultipliers();
            }
            // Counted before UpdateFormationChoice compares it, so the present step is included.
            // The idle value is left as it is until a formation change sets the timer to 0.
            if (m_formTimer != kFormTimerIdle)
            {
                ++m_formTimer;
            }
            UpdateFormationChoice();
            // Comes after the steps that may ask for a recalculation, and clears the flag so
            // several requests within one step cost a single distribution.
            if (m_needsRecalc)
            {
                DistributeElements();
                m_needsRecalc = false;
            }
            break;
        }
        case SimEvent::SE_MemberJoined:
            if (const Entity* entity = MemberEntity(event.values[0]))
            {
                if (ElementExt* ext = ElementExt::Of(*entity))
                {
                    // A newcomer may bring leader flags from elsewhere. They are cleared before
                    // the distribution, where they would add up to 2 to its score and could unseat
                    // the present leader of equal size.
                    ext->SetElementLeader(false);
                    ext->SetSquadLeader(false);
                }
            }
            DistributeElements();
            // A standing squad with preserved spots is ordered to re-form so the newcomer gets a
            // place. A squad that is moving or has a move queued is left alone, because the new
            // order is immediate and would interfere with the one it has.
            if (m_preserveSpots && GetSquad().GetMemberCount() > 0 && !IsSquadMoving(&GetSquad()) &&
                !GetController().GetCommandQueue().IsQueued(SCMD_Move))
            {
                IssueReformOrder();
            }
            break;
        case SimEvent::SE_MemberLeft:
        case SimEvent::SE_StartingEntitySpawned:
            // The remaining members are shared out at once instead of at the next execute event,
            // so a lost leader or a gap in an element is filled straight away.
            DistributeElements();
            break;
        default:
            break;
    }
}
