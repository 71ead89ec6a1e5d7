/*
 * Keeps members fighting until each has fired a required number of shots, counted through events
 * from one watched hardpoint per member. Update creates the records and attaches this object as
 * observer, OnModEvent lowers the counts or drops a watch, and a later Update completes the
 * members that are done. The records stay sorted by entity id, which the binary searches need.
 * Each attached hardpoint has to be detached before its record or this object goes away.
 */
#include "game/gamemod/simulation/plans/planstateshootcount.h"

#include <algorithm>
#include <string>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/format.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/debugrender.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/dynamics/terraindebugshapes.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
// The first hardpoint whose first table entry is of the default type; -1 when none.
int32_t FindWatchedIndex(const Entity& entity)
{
    // Only the front entry of each table is tested. If hardpoint 0 has another type in front,
    // hardpoint 1 has the default type second and hardpoint 2 has it first, the result is 2.
    const CombatExt* combat = CombatExt::Of(entity);
    if (combat == nullptr)
    {
        return -1;
    }
    for (size_t i = 0; i < combat->GetHardpointCount(); ++i)
    {
        const WeaponHardPoint* hardpoint = combat->FindHardpoint(static_cast<int32_t>(i));
        if (hardpoint != nullptr && !hardpoint->GetWeaponTable().empty() &&
            hardpoint->GetWeaponTable().front().type == CombatExtInfo::kTypeDefault)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}
}  // namespace

PlanStateShootCount::PlanStateShootCount(std::shared_ptr<const SquadPlanStateInfo> info,
                                         SquadPlanProcessor& processor)
    : SquadPlanState(std::move(info), processor),
      m_fight(processor, PlanFightStates::kMelee | PlanFightStates::kCombat, true)
{
}

PlanStateShootCount::~PlanStateShootCount()
{
    // Covers destruction without a preceding Exit, since the hardpoints would otherwise keep an
    // observer that no longer exists. After Exit the list is empty and this does nothing.
    for (Record& record : m_records)
    {
        Unwatch(record);
    }
}

// Finds the hardpoint anew from entity id and index on each call, so no pointer is kept that could
// outlive the entity. Gives null for index -1, a missing world, a destroyed entity or one without
// a combat extension.
WeaponHardPoint* PlanStateShootCount::FindHardpoint(const Record& record)
{
    if (record.hardpointIndex < 0 || g_World == nullptr)
    {
        return nullptr;
    }
    const Entity* entity = g_World->GetEntityFromID(record.entityID);
    const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    return combat != nullptr ? combat->FindHardpoint(record.hardpointIndex) : nullptr;
}

void PlanStateShootCount::Unwatch(Record& record)
{
    // The lookup needs the index, so the detach comes before it is cleared. Calling this twice
    // does no harm: the second time the index is -1 and nothing is found.
    if (WeaponHardPoint* hardpoint = FindHardpoint(record))
    {
        hardpoint->DetachModObserver(this);
    }
    record.hardpointIndex = -1;
}

// Binary search by entity id, null when there is no record. The pointer points into m_records, so
// it is good only until the next insert or erase.
PlanStateShootCount::Record* PlanStateShootCount::FindRecord(uint32_t entityID)
{
    const auto at =
        std::lower_bound(m_records.begin(), m_records.end(), entityID,
                         [](const Record& record, uint32_t id) { return record.entityID < id; });
    return at != m_records.end() && at->entityID == entityID ? &*at : nullptr;
}

void PlanStateShootCount::Enter()
{
    // Set before the fight is entered, so that the fight starts with it.
    m_fight.SetForcedFromPlan();
    m_fight.Enter();
}

void PlanStateShootCount::Exit()
{
    m_fight.Exit();
    for (Record& record : m_records)
    {
        Unwatch(record);
    }
    // Cleared after the detaching, which reads the records. Entering the phase again then starts
    // every member at the full count.
    m_records.clear();
}

void PlanStateShootCount::Update()
{
    // A copy (completing an entity changes the current ones), lent since this runs every tick.
    ScratchVector<uint32_t> current;
    current.Get() = GetCurrentEntities();
    m_fight.Update(current);
    const int32_t shots = InfoAs<PlanStateShootCountInfo>().shotsRequired;
    for (uint32_t id : current)
    {
        Record* record = FindRecord(id);
        if (record == nullptr)
        {
            const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
            const int32_t index = entity != nullptr ? FindWatchedIndex(*entity) : -1;
            // A member with no suitable hardpoint could never have a shot counted, so it is
            // completed at once instead of holding up the step.
            if (index < 0)
            {
                CompleteEntity(id);
                continue;
            }
            Record fresh{id, shots, index};
            if (WeaponHardPoint* hardpoint = FindHardpoint(fresh))
            {
                hardpoint->AttachModObserver(this, kObservedEvents);
            }
            // Inserted at its sorted place. The member is not checked until the next update, so
            // even a requirement of 0 shots keeps it here for one more. A member that leaves
            // uncompleted and returns finds this record and goes on from its old count.
            m_records.insert(
                std::lower_bound(m_records.begin(), m_records.end(), id,
                                 [](const Record& r, uint32_t key) { return r.entityID < key; }),
                fresh);
            continue;
        }
        // Done when the shots are used up or the watch was lost. With 3 required, three fired
        // events bring the count to 0, and the next update completes the member.
        if (record->shotsLeft < 1 || record->hardpointIndex < 0)
        {
            CompleteEntity(id);
            // The watch is dropped before the erase, because the record holds what is needed to
            // find the hardpoint.
            Unwatch(*record);
            m_records.erase(m_records.begin() + (record - m_records.data()));
        }
    }
}

void PlanStateShootCount::OnModEvent(const ModEvent& event)
{
    if (event.kind == ModEvent_WeaponFired)
    {
        const auto& fired = static_cast<const WeaponFiredEvent&>(event);
        if (fired.weapon == nullptr)
        {
            return;
        }
        // The shot is credited through the entity that owns the weapon. The count may fall below 0
        // when several shots come between two updates: 1 left and three shots give -2, which still
        // passes the "less than 1" test.
        if (Record* record = FindRecord(fired.weapon->GetController().GetEntity().GetID()))
        {
            --record->shotsLeft;
        }
        return;
    }
    // Both remaining event kinds name a hardpoint and are handled alike; other kinds leave this
    // null and are ignored.
    const WeaponHardPoint* changed = nullptr;
    if (event.kind == ModEvent_WeaponHardpointChanged)
    {
        changed = static_cast<const WeaponHardpointChangedEvent&>(event).hardpoint;
    }
    else if (event.kind == ModEvent_WeaponSetEnabled)
    {
        changed = static_cast<const WeaponSetEnabledEvent&>(event).hardpoint;
    }
    if (changed == nullptr)
    {
        return;
    }
    for (Record& record : m_records)
    {
        if (FindHardpoint(record) == changed)
        {
            // Only the watch ends here. The record stays with index -1, and the next update that
            // finds the member in the step completes it whatever its count.
            Unwatch(record);
        }
    }
}

void PlanStateShootCount::DebugRender() const
{
    for (const Record& record : m_records)
    {
        const Entity* entity =
            g_World != nullptr ? g_World->GetEntityFromID(record.entityID) : nullptr;
        if (entity == nullptr)
        {
            continue;
        }
        // A member with two shots left shows "SR2"; entities that no longer exist are skipped.
        const std::string text = db::Format("SR%d", record.shotsLeft);
        Math::Vector3f at = entity->GetPosition();
        DebugRender::Draw(DebugRender::Text3D{at, text.c_str()}, TerrainDebugDraw::kTerrainLine);
        at.y += 0.01f;
        DebugRender::Draw(DebugRender::Text3D{at, text.c_str()}, TerrainDebugDraw::kTerrainLine);
    }
}

void PlanStateShootCount::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("PlanStateShootCount");
    static const Dictionary::Key s_counts = keyedCRCEntry::s_dictionary.GetKey("Counts Remaining");
    static const Dictionary::Key s_entity = keyedCRCEntry::s_dictionary.GetKey("EntID");
    static const Dictionary::Key s_shots = keyedCRCEntry::s_dictionary.GetKey("ShotsLeft");
    static const Dictionary::Key s_has = keyedCRCEntry::s_dictionary.GetKey("HasHardPoint");
    PushCRCSection(block, s_section);
    PushCRCSection(block, s_counts);
    // Because the records are sorted by entity id, the order written does not depend on the order
    // in which members arrived.
    for (const Record& record : m_records)
    {
        // A record of a destroyed entity watches nothing any more.
        AddCRCValues(block, CRCField{s_entity, record.entityID},
                     CRCField{s_shots, record.shotsLeft},
                     CRCField{s_has, static_cast<uint8_t>(IsWatching(record))});
    }
    PopCRCSection(block);
    m_fight.GetSyncToken(block);
    PopCRCSection(block);
}

void PlanStateShootCount::SaveTo(WorldCommandWriteStream& stream) const
{
    stream.Transfer(m_records);
    m_fight.SaveTo(stream);
}

void PlanStateShootCount::LoadFrom(WorldCommandReadStream& stream)
{
    // Reading replaces the records, and with them the indices needed to detach, so the old watches
    // are dropped first.
    for (Record& record : m_records)
    {
        Unwatch(record);
    }
    stream.Transfer(m_records);
    // Restores the order that FindRecord relies on, whatever order the stream held.
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const Record& a, const Record& b) { return a.entityID < b.entityID; });
    for (const Record& record : m_records)
    {
        // Observers are not part of the stream, so each record attaches again. A record saved with
        // index -1 finds no hardpoint and stays unwatched, so its member is still completed at the
        // next update.
        if (WeaponHardPoint* hardpoint = FindHardpoint(record))
        {
            hardpoint->AttachModObserver(this, kObservedEvents);
        }
    }
    m_fight.LoadFrom(stream);
}
