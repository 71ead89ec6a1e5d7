/*
 * Manages wargear equipped by the squad as a whole and hands it out to members through their
 * WargearExt. A record pairs a wargear blueprint with the IDs of the members that received it.
 * Equip clears conflicting records and adds the new one, and RefreshRecord recomputes who should
 * wear it, also when members join or leave. Adding or removing a record runs its slot item actions
 * and then re-evaluates the combat stance. Saves hold only the blueprints, so after a load the
 * receivers are rebuilt from what members wear.
 */
#include "game/gamemod/simulation/extensions/squadwargearext.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"
#include "game/gamemod/simulation/propertybags/squadwargearextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearitemref.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr uint32_t kActionFlags = 3;
// A saved reference: version, an empty name's length and the new flag.
constexpr uint64_t kMinRefBytes = 9;

const Wargear* BagOf(const PropertyBagGroup* group)
{
    return group != nullptr ? QueryWargearBag(group) : nullptr;
}

// The squad blueprint's wargear data; none for a blueprint of another type.
const SquadWargearExtInfo* SquadInfo(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr && blueprint->GetType() == SquadWargearExtInfo::kGroupType
               ? GetSquadWargearExt(*blueprint)
               : nullptr;
}

bool IsLeader(const Entity& entity)
{
    // The blueprint's type is checked before its leader data is queried; an entity without a
    // blueprint counts as a non-leader.
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    return blueprint != nullptr && blueprint->GetType() == LeaderExtInfo::kGroupType &&
           QueryLeaderExtInfo(*blueprint) != nullptr;
}
}  // namespace

SquadWargearExt::SquadWargearExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> SquadWargearExt::Make(SquadController& controller,
                                                 const SquadExtensionEntry&)
{
    return std::make_unique<SquadWargearExt>(controller);
}

int32_t SquadWargearExt::GetExtensionID() const
{
    return SEXTID_Wargear;
}

void SquadWargearExt::OnEvent(const SimEvent& event)
{
    SquadExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_MemberJoined:
        case SimEvent::SE_MemberLeft:
            // Membership changes can shift who receives a limited piece. With a count of 2 and
            // like members A, B and C, A and B wear it; once A is out of the member list, B keeps
            // it and C is equipped.
            for (Record& record : m_records)
            {
                RefreshRecord(record);
            }
            break;
        case SimEvent::SE_CreationFinished:
            ResetToDefaults();
            break;
        case SimEvent::SE_GameLoaded:
            // An empty list means that nothing was saved or that no saved reference resolved;
            // either way the squad starts from its blueprint's defaults.
            if (m_records.empty())
            {
                ResetToDefaults();
            }
            else
            {
                for (Record& record : m_records)
                {
                    // Adoption must precede the refresh. With empty receivers, RefreshRecord would
                    // equip members who already wear the piece, and would not take it from wearers
                    // who are no longer chosen.
                    AdoptWearers(record);
                    RefreshRecord(record);
                }
                UpdateWeaponStance();
            }
            break;
        default:
            break;
    }
}

void SquadWargearExt::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{"Type: SquadWargearExt", "ExtensionID", "Wargear Count"};
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("Wargear ID");
    // The run opens a section that PopCRCSection closes after the loop. IDs are added in list
    // order, so the order of the records, including the reshuffling in UnequipAt, has to be the
    // same on all machines.
    s_run.Add(block, CRCOpen{}, GetTokenID(), static_cast<uint32_t>(m_records.size()));
    for (const Record& record : m_records)
    {
        AddCRCValue(block, s_id, record.wargear->GetID());
        AddCRCComment(block, record.wargear->GetFilename().c_str());
    }
    PopCRCSection(block);
}

std::string SquadWargearExt::GetDebugString() const
{
    std::string text = "Equipped Wargear:\n";
    for (const Record& record : m_records)
    {
        text += record.wargear->GetFilename() + "\n";
    }
    return text;
}

void SquadWargearExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SWGE", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_records.size()));
    for (const Record& record : m_records)
    {
        WargearItemRef ref;
        // Receivers are not written; AdoptWearers finds them again once the game is loaded.
        ref.m_PBG = record.wargear;
        ref.Save(out);
    }
    chunky.PopChunk();
}

bool SquadWargearExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    // The base class reads its part first, before this extension's chunk is opened.
    if (!SquadExtension::LoadExt(chunky, version) || version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SWGE", kSaveVersion);
    if (header.GetVersion() != kSaveVersion)
    {
        chunky.PopChunk();
        dbTracef("SquadWargearExt: refused a wargear chunk of version %u", header.GetVersion());
        return false;
    }
    const uint32_t count = chunky.ReadCount(kMinRefBytes, "SquadWargearExt records");
    if (count > kMaxSavedRecords)
    {
        chunky.PopChunk();
        dbTracef("SquadWargearExt: refused %u saved records", count);
        return false;
    }
    std::vector<Record> loaded;
    loaded.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        WargearItemRef ref;
        ref.Load(chunky.GetAdapter());
        // Dropping references without a wargear bag keeps the rule that a record's wargear has
        // one. Equip, UnequipAt and AddRecord dereference BagOf on the strength of it.
        if (ref.m_PBG != nullptr && BagOf(ref.m_PBG) != nullptr)
        {
            loaded.push_back({ref.m_PBG, {}});
        }
    }
    chunky.PopChunk();
    // The old records are replaced only after the whole chunk has been read.
    m_records = std::move(loaded);
    return true;
}

void SquadWargearExt::Equip(const PropertyBagGroup* wargear)
{
    // Null and groups without wargear data are turned away here, before any existing record is
    // touched.
    const Wargear* bag = BagOf(wargear);
    if (bag == nullptr)
    {
        return;
    }
    const PropertyBagGroup* squadBlueprint = GetSquad().GetBlueprint();
    for (size_t i = 0; i < m_records.size();)
    {
        // Conflicting pieces go first, one by one, so their remove actions have run before the new
        // piece's equip actions.
        if (WargearSlotsConflict(squadBlueprint, *bag, *BagOf(m_records[i].wargear), false))
        {
            UnequipAt(i);  // the last record moved here: test the index again
        }
        else
        {
            ++i;
        }
    }
    AddRecord(wargear);
}

bool SquadWargearExt::Unequip(const PropertyBagGroup* wargear)
{
    for (size_t i = 0; i < m_records.size(); ++i)
    {
        if (m_records[i].wargear == wargear)
        {
            UnequipAt(i);
            return true;
        }
    }
    return false;
}

void SquadWargearExt::UnequipAt(size_t index)
{
    if (index >= m_records.size())
    {
        return;
    }
    // A copy is needed because the slot is overwritten below, while the wargear is still used for
    // the remove actions.
    const Record record = m_records[index];
    for (uint32_t id : record.receivers)
    {
        // Receivers are kept as IDs and looked up when needed, so a member that no longer exists
        // is simply skipped.
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (WargearExt* worn = entity != nullptr ? WargearExt::Of(*entity) : nullptr)
        {
            worn->UnequipWargear(record.wargear);  // the member's fitting defaults come back
        }
    }
    // Removal fills the gap with the last record: taking A out of A, B, C leaves C, B. List order
    // therefore isn't equip order, which matters where the first match wins, as in the decorator
    // getters.
    m_records[index] = std::move(m_records.back());
    m_records.pop_back();
    // Runs once the record is gone, so the actions and the stance update see the list without it.
    RunSlotItemActions(*BagOf(record.wargear), false);
    UpdateWeaponStance();
}

void SquadWargearExt::ResetToDefaults()
{
    // Only the records are dropped: members keep what they wear and no remove actions run. A squad
    // without wargear data ends up with an empty list.
    m_records.clear();
    const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
    const SquadWargearExtInfo* info = SquadInfo(blueprint);
    if (info == nullptr)
    {
        return;
    }
    for (const PropertyBagGroup* wargear : info->defaultWargear)
    {
        // Going through Equip means that a later default replaces an earlier one it conflicts
        // with, and that null entries are ignored.
        Equip(wargear);
    }
}

void SquadWargearExt::EquipDefaultWargear()
{
    // Members refresh their own wargear first, so the squad's defaults are applied on top of the
    // result.
    for (Entity* member : Members())
    {
        if (WargearExt* worn = WargearExt::Of(*member))
        {
            worn->RefreshWargear();
        }
    }
    ResetToDefaults();
}

bool SquadWargearExt::HasWargear(const PropertyBagGroup* wargear) const
{
    return std::any_of(m_records.begin(), m_records.end(),
                       [wargear](const Record& record) { return record.wargear == wargear; });
}

std::string SquadWargearExt::GetDecoratorName() const
{
    // The first record with a name wins; later ones are not consulted.
    for (const Record& record : m_records)
    {
        const Wargear* bag = BagOf(record.wargear);
        if (bag != nullptr && !bag->decoratorName.empty())
        {
            return bag->decoratorName;
        }
    }
    return {};
}

std::string SquadWargearExt::GetReplacementDecorator() const
{
    for (const Record& record : m_records)
    {
        const Wargear* bag = BagOf(record.wargear);
        if (bag != nullptr && !bag->replacementDecorator.empty())
        {
            return bag->replacementDecorator;
        }
    }
    return {};
}

bool SquadWargearExt::GetCombinationDecorator() const
{
    for (const Record& record : m_records)
    {
        const Wargear* bag = BagOf(record.wargear);
        // The flag comes from the first record that has either name, which need not be the one the
        // other two getters use. If record 1 has only a replacement and record 2 only a decorator
        // name, record 1 decides.
        if (bag != nullptr && (!bag->replacementDecorator.empty() || !bag->decoratorName.empty()))
        {
            return bag->combinationDecorator;
        }
    }
    return false;
}

std::vector<Entity*> SquadWargearExt::Members() const
{
    return GetSquadMembers(&GetSquad(), false);
}

void SquadWargearExt::AddRecord(const PropertyBagGroup* wargear)
{
    Record record{wargear, {}};
    // The new record starts without receivers, so the refresh equips all chosen members. It joins
    // the list before the actions and the stance update, which must see it.
    RefreshRecord(record);
    m_records.push_back(std::move(record));
    RunSlotItemActions(*BagOf(wargear), true);
    UpdateWeaponStance();
}

void SquadWargearExt::AdoptWearers(Record& record) const
{
    record.receivers.clear();
    for (const Entity* member : Members())
    {
        const WargearExt* worn = WargearExt::Of(*member);
        // Counts a member as a receiver by what it wears now, not by whether it would be chosen;
        // the refresh that follows settles that.
        if (worn != nullptr && worn->IsWearing(record.wargear))
        {
            record.receivers.push_back(member->GetID());
        }
    }
}

void SquadWargearExt::RefreshRecord(Record& record)
{
    const Wargear* found = BagOf(record.wargear);
    if (found == nullptr)
    {
        return;
    }
    const Wargear& bag = *found;
    // A count below 1 means no limit: -1 cast to size_t is the largest value it can hold.
    const size_t most = bag.squadWargearCount >= 1 ? static_cast<size_t>(bag.squadWargearCount)
                                                   : static_cast<size_t>(-1);
    const std::vector<Entity*> members = Members();
    std::vector<uint32_t> receivers;
    // Both passes fill the same list, so the limit covers leaders and others together. For a
    // leader-preferred piece with a count of 3 and members N1, L, N2, N3, the receivers are L, N1,
    // N2. Members without a WargearExt use up no place.
    auto addWhere = [&](bool leaders)
    {
        for (Entity* member : members)
        {
            if (receivers.size() >= most)
            {
                return;
            }
            if (IsLeader(*member) == leaders && WargearExt::Of(*member) != nullptr)
            {
                receivers.push_back(member->GetID());
            }
        }
    };
    // Any other equip type skips this pass, so leaders do not receive such a piece even when
    // places are left.
    if (bag.leaderEquipType == kWargearLeaderOnly || bag.leaderEquipType == kWargearLeaderPreferred)
    {
        addWhere(true);
    }
    const PropertyBagGroup* squadBlueprint = GetSquad().GetBlueprint();
    if (bag.leaderEquipType == kWargearLeaderOnly)
    {
        const SquadWargearExtInfo* info = SquadInfo(squadBlueprint);
        const bool reequip = info == nullptr || info->shouldReequipNonleadersWhenEquippingLeaders;
        // When a leader-only weapon has found a wearer, the non-leaders are given defaults
        // filtered by that weapon's exclusivity and melee kind. Squads without wargear data count
        // as wanting this. It happens on each refresh of the record, not just on the first equip.
        if (reequip && bag.kind == kWargearWeapon && !receivers.empty())
        {
            for (Entity* member : members)
            {
                WargearExt* worn = WargearExt::Of(*member);
                if (worn != nullptr && !IsLeader(*member))
                {
                    worn->EquipDefaultsFiltered(bag.IsExclusive(squadBlueprint),
                                                bag.IsMeleeWeapon());
                }
            }
        }
    }
    else
    {
        addWhere(false);
    }
    // Takes the piece from earlier receivers that were not chosen again. The lookup goes through
    // the world rather than the member list, so an entity that left the squad but still exists
    // loses it too.
    for (uint32_t id : record.receivers)
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        WargearExt* worn = entity != nullptr ? WargearExt::Of(*entity) : nullptr;
        if (worn != nullptr && std::find(receivers.begin(), receivers.end(), id) == receivers.end())
        {
            worn->RemoveWargear(record.wargear);
        }
    }
    for (uint32_t id : receivers)
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        WargearExt* worn = entity != nullptr ? WargearExt::Of(*entity) : nullptr;
        const bool had = std::find(record.receivers.begin(), record.receivers.end(), id) !=
                         record.receivers.end();
        // Members that already had the piece and still wear it are left alone; one that lost it in
        // the meantime gets it back.
        if (worn != nullptr && (!had || !worn->IsWearing(record.wargear)))
        {
            worn->EquipWargear(record.wargear);
        }
    }
    // Replaced last, because both loops above compare against the old receivers.
    record.receivers = std::move(receivers);
}

void SquadWargearExt::RunSlotItemActions(const Wargear& wargear, bool equip) const
{
    const Squad& squad = GetSquad();
    // A squad without members runs no actions, neither on equip nor on removal.
    if (squad.GetMemberCount() == 0)
    {
        return;
    }
    Target target;
    // The squad is both the owner and the target of the actions.
    target.SetSquad(squad);
    ExecuteActionList(
        DefaultActionExecuteContext(),
        equip ? wargear.slotItemOnEquipSquadActions : wargear.slotItemOnRemoveSquadActions,
        ConstOwnerPointer(&squad), target, kActionFlags);
}

void SquadWargearExt::UpdateWeaponStance()
{
    SquadCombatStanceExt* stance = GetSquadCombatStance(&GetSquad());
    if (stance == nullptr)
    {
        return;
    }
    // A negative value means undecided, so the stance constants assigned to it must not be
    // negative.
    int32_t decided = -1;
    bool hasRanged = false;
    bool hasMelee = false;
    // Returns true once a piece settles the stance, which ends the search. A forced melee stance
    // is tested before the setup rule, so it wins even if the first weapon needs setup. Pieces
    // that force nothing only record which weapon kinds are present.
    auto consider = [&](const Wargear& bag)
    {
        if (bag.forceStance == kWargearStanceMelee)
        {
            decided = SquadCombatStanceExt::RS_Melee;
        }
        else if (bag.forceStance == kWargearStanceRange || bag.FirstWeaponNeedsSetup())
        {
            decided = SquadCombatStanceExt::RS_Range;
        }
        else
        {
            hasRanged = hasRanged || bag.HasRangedWeapon();
            hasMelee = hasMelee || bag.HasMeleeWeapon();
        }
        return decided >= 0;
    };
    for (const Record& record : m_records)
    {
        const Wargear* bag = BagOf(record.wargear);
        if (bag != nullptr && consider(*bag))
        {
            break;
        }
    }
    // Squad records take precedence: members' own wargear is looked at only when no record
    // decided. The weapon flags carry over, so both sources count in the fallback below.
    if (decided < 0)
    {
        for (Entity* member : Members())
        {
            const WargearExt* worn = WargearExt::Of(*member);
            if (worn == nullptr)
            {
                continue;
            }
            for (const PropertyBagGroup* group : worn->GetEquipped())
            {
                const Wargear* bag = BagOf(group);
                if (bag != nullptr && consider(*bag))
                {
                    break;
                }
            }
            // The inner break leaves only this member's list; this one ends the walk over the
            // members.
            if (decided >= 0)
            {
                break;
            }
        }
    }
    if (decided >= 0)
    {
        stance->SetRangeStance(decided);
    }
    else if (stance->GetRangeStance() == SquadCombatStanceExt::RS_Range && hasMelee && !hasRanged)
    {
        stance->SetRangeStance(SquadCombatStanceExt::RS_Melee);
    }
    else if (stance->GetRangeStance() == SquadCombatStanceExt::RS_Melee && hasRanged && !hasMelee)
    {
        stance->SetRangeStance(SquadCombatStanceExt::RS_Range);
    }
}

SquadWargearExt* QuerySquadWargearExt(const Squad* squad)
{
    // A null squad, or one without a controller, gives null.
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadWargearExt*>(controller->QI(SEXTID_Wargear))
                                 : nullptr;
}
