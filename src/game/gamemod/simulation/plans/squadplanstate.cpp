/*
 * Keeps two lists of entity ids for one plan step: those it is working on and those it has
 * finished with. An id enters the current list through TryAddEntity, is reported through
 * CompleteEntity, and leaves both lists when TakeCompleted hands the finished ones over or
 * RemoveEntity forgets it. Both lists stay ascending and free of duplicates, because the binary
 * searches and erases rely on it. Entities are held by id only, and pointers are looked up in the
 * world on request.
 */
#include "game/gamemod/simulation/plans/squadplanstate.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"

namespace
{
// `room` is taken at the first insert (the squad's size; a spare vector's storage where the
// thread has one), so a new step's lists grow once, not entity by entity.
void InsertSorted(std::vector<uint32_t>& ids, uint32_t id, size_t room)
{
    ScratchVector<uint32_t>::Reserve(ids, room);
    // Searched after the reserve, since growing the storage would invalidate `at`. With {3, 7},
    // adding 5 finds 7 and goes in before it, while adding 7 finds itself and changes nothing.
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at == ids.end() || *at != id)
    {
        ids.insert(at, id);
    }
}

void EraseSorted(std::vector<uint32_t>& ids, uint32_t id)
{
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at != ids.end() && *at == id)
    {
        ids.erase(at);
    }
}
}  // namespace

SquadPlanState::SquadPlanState(std::shared_ptr<const SquadPlanStateInfo> info,
                               SquadPlanProcessor& processor)
    : m_info(std::move(info)), m_processor(processor)
{
}

SquadPlanState::~SquadPlanState()
{
    ScratchVector<uint32_t>::GiveBackStorage(m_current);
    ScratchVector<uint32_t>::GiveBackStorage(m_completed);
}

size_t SquadPlanState::ListRoom() const
{
    // At least 1, so that a squad without members still asks for some room.
    return std::max<size_t>(m_processor.GetSquad().GetMemberCount(), 1);
}

bool SquadPlanState::TryAddEntity(const Entity& entity)
{
    // A step without a description has no requirements, and null entries among them are skipped.
    // The first requirement that fails refuses the entity before AcceptsEntity is asked.
    if (m_info != nullptr)
    {
        const ConstOwnerPointer owner(&entity);
        for (const std::shared_ptr<const Prerequisite>& prerequisite : m_info->requirements)
        {
            if (prerequisite != nullptr &&
                !prerequisite->IsSatisfiedByOwner(owner, entity.GetBlueprint(),
                                                  Prerequisite::kReasonAll,
                                                  PrerequisiteCaller::kSimulation))
            {
                return false;
            }
        }
    }
    if (!AcceptsEntity(entity))
    {
        return false;
    }
    // An entity that is current already also gets true, without a second entry.
    InsertSorted(m_current, entity.GetID(), ListRoom());
    return true;
}

void SquadPlanState::CompleteEntity(uint32_t entityID)
{
    // The id stays in the current list as well until TakeCompleted removes it there.
    InsertSorted(m_completed, entityID, ListRoom());
}

void SquadPlanState::CompleteEntities(const std::vector<uint32_t>& entityIDs)
{
    for (uint32_t id : entityIDs)
    {
        CompleteEntity(id);
    }
}

void SquadPlanState::RemoveEntity(uint32_t entityID)
{
    EraseSorted(m_current, entityID);
    EraseSorted(m_completed, entityID);
}

void SquadPlanState::ClearEntities()
{
    m_current.clear();
    m_completed.clear();
}

void SquadPlanState::TakeCompleted(std::vector<uint32_t>& completed)
{
    // Cleared before the swap, so m_completed ends up empty but with the caller's storage. With
    // current {2, 5, 9} and completed {5}, the caller gets {5} and the current list becomes {2,
    // 9}.
    completed.clear();
    completed.swap(m_completed);
    for (uint32_t id : completed)
    {
        EraseSorted(m_current, id);
    }
}

std::vector<Entity*> SquadPlanState::GetCurrentEntityPointers() const
{
    std::vector<Entity*> out;
    out.reserve(m_current.size());
    for (uint32_t id : m_current)
    {
        if (Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
        {
            out.push_back(entity);
        }
    }
    return out;
}

bool SquadPlanState::HasCurrentEntity(uint32_t entityID) const
{
    return std::binary_search(m_current.begin(), m_current.end(), entityID);
}

void SquadPlanState::WriteSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("SquadPlanState");
    static const Dictionary::Key s_current = keyedCRCEntry::s_dictionary.GetKey("Current ents");
    static const Dictionary::Key s_completed =
        keyedCRCEntry::s_dictionary.GetKey("Newly Comp ents");
    PushCRCSection(block, s_section);
    // Only the list sizes go in here, not the ids.
    AddCRCValues(block, CRCField{s_current, static_cast<uint32_t>(m_current.size())},
                 CRCField{s_completed, static_cast<uint32_t>(m_completed.size())});
    // Must come before the pop, so that the step's own values land inside this section.
    GetSyncToken(block);
    PopCRCSection(block);
}

void SquadPlanState::Save(WorldCommandWriteStream& stream) const
{
    stream.Transfer(savedmembers::Wrap<savedmembers::Id>(m_current),
                    savedmembers::Wrap<savedmembers::Id>(m_completed));
    SaveTo(stream);
}

void SquadPlanState::Load(WorldCommandReadStream& stream)
{
    std::vector<savedmembers::Id> current;
    std::vector<savedmembers::Id> completed;
    stream.Transfer(current, completed);
    m_current = savedmembers::Unwrap<uint32_t>(current);
    m_completed = savedmembers::Unwrap<uint32_t>(completed);
    // Sorting comes first because unique drops only equal neighbours: {7, 3, 7} becomes {3, 7, 7},
    // then {3, 7}.
    std::sort(m_current.begin(), m_current.end());
    m_current.erase(std::unique(m_current.begin(), m_current.end()), m_current.end());
    std::sort(m_completed.begin(), m_completed.end());
    m_completed.erase(std::unique(m_completed.begin(), m_completed.end()), m_completed.end());
    // Read last, as Save writes the step's own values after both lists.
    LoadFrom(stream);
}
