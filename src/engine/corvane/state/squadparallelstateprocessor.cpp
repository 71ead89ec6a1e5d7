/*
 * Shares a squad's members out among sub-states, runs them and tells whether the squad is done.
 * Each update first fills the slots' member lists, then derives the id lists from them, then hands
 * both to the enabled sub-states, and last judges the outcome by which slots hold members. The
 * pointers serve that update, while the ids stay valid for the sync token and the save. The kept
 * list outlives updates and is emptied on entry; like the member ids passed in, it has to be
 * ascending, since the searches and the merge depend on it.
 */
#include "engine/corvane/state/squadparallelstateprocessor.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/scratchvector.h"

SquadParallelStateProcessor::SquadParallelStateProcessor(SquadController& controller,
                                                         SquadParallelState* first,
                                                         SquadParallelState* second,
                                                         SquadParallelState* third,
                                                         bool keepFinished, bool finishTogether)
    : m_controller(controller),
      m_hasFirst(first != nullptr),
      m_hasSecond(second != nullptr),
      m_hasThird(third != nullptr),
      m_keepFinished(keepFinished),
      m_finishTogether(finishTogether)
{
    // Room for the fixed states and those a plan step adds (AddState), taken at once: plan
    // steps make their processors while the squads fight.
    m_order.reserve(kReservedStates);
    // A null sub-state leaves no empty slot, so the positions of the others shift; the m_has flags
    // are what the index helpers use to allow for that.
    for (SquadParallelState* state : {first, second, third})
    {
        if (state != nullptr)
        {
            m_order.push_back(Slot{state, {}, {}});
        }
    }
}

SquadParallelStateProcessor::~SquadParallelStateProcessor()
{
    for (Slot& slot : m_order)
    {
        ScratchVector<Entity*>::GiveBackStorage(slot.members);
        ScratchVector<uint32_t>::GiveBackStorage(slot.ids);
    }
}

// The index just past the last chain link. With a first, two added links, a second and a third
// there are 5 slots: the chain ends at 3, which is also the second's index, and the third is at 4.
size_t SquadParallelStateProcessor::ChainEnd() const
{
    return m_order.size() - (m_hasSecond ? 1 : 0) - (m_hasThird ? 1 : 0);
}

size_t SquadParallelStateProcessor::SecondIndex() const
{
    return m_hasSecond ? ChainEnd() : npos;
}

size_t SquadParallelStateProcessor::ThirdIndex() const
{
    return m_hasThird ? m_order.size() - 1 : npos;
}

void SquadParallelStateProcessor::AddState(SquadParallelState* state)
{
    if (state != nullptr)
    {
        // Inserting moves the second and third up by one; their indices are worked out from the
        // size at each call, so none has to be corrected.
        m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(ChainEnd()),
                       Slot{state, {}, {}});
    }
}

void SquadParallelStateProcessor::Enter()
{
    m_kept.clear();
    for (Slot& slot : m_order)
    {
        // Nothing of an earlier run is assigned: a run starts as one loaded from a save.
        slot.members.clear();
        slot.ids.clear();
        // Update does not call Enter, so a sub-state enabled after this point runs without having
        // been entered by the processor.
        if (slot.state->IsEnabled())
        {
            slot.state->Enter();
        }
    }
}

void SquadParallelStateProcessor::Assign(const std::vector<uint32_t>& memberIDs)
{
    for (Slot& slot : m_order)
    {
        slot.members.clear();
    }
    // A slot's lists take room for the whole squad when they first receive a member (a spare
    // vector's storage where the thread has one), so a new processor's slots grow once, not
    // member by member; plan steps make new processors while the squads fight.
    const auto place = [&memberIDs](std::vector<Entity*>& members, Entity* member)
    {
        ScratchVector<Entity*>::Reserve(members, memberIDs.size());
        members.push_back(member);
    };
    const size_t third = ThirdIndex();
    // With the third disabled the kept members are offered to the other sub-states again, though
    // their ids stay in m_kept.
    const bool keeping = m_keepFinished && third != npos && m_order[third].state->IsEnabled();
    for (uint32_t id : memberIDs)
    {
        Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (member == nullptr)
        {
            continue;
        }
        if (keeping && std::binary_search(m_kept.begin(), m_kept.end(), id))
        {
            place(m_order[third].members, member);
            continue;
        }
        // The first taker ends the search. A member that no enabled sub-state claims is in no slot
        // for this update.
        for (Slot& slot : m_order)
        {
            if (slot.state->IsEnabled() && slot.state->HasWorkFor(*member))
            {
                place(slot.members, member);
                break;
            }
        }
    }
    if (third == npos)
    {
        return;
    }
    std::vector<Entity*>& finished = m_order[third].members;
    if (keeping)
    {
        for (const Entity* member : finished)
        {
            // Inserted at its sorted place and only once: into {2, 9}, id 5 goes before 9, while 2
            // is found and left alone. This runs before the finish-together step below, so a
            // member sent back to wait is already kept: at the next update it goes straight to the
            // third and skips the chain, and may be sent back again.
            const auto at = std::lower_bound(m_kept.begin(), m_kept.end(), member->GetID());
            if (at == m_kept.end() || *at != member->GetID())
            {
                m_kept.insert(at, member->GetID());
            }
        }
    }
    const size_t second = SecondIndex();
    if (!m_finishTogether || second == npos || !m_order[second].state->IsEnabled())
    {
        return;
    }
    const size_t chainBegin = m_hasFirst ? 1 : 0;
    // Only chain links count as working; members in the first or already waiting in the second do
    // not make the finished ones wait.
    const bool working = std::any_of(m_order.begin() + static_cast<std::ptrdiff_t>(chainBegin),
                                     m_order.begin() + static_cast<std::ptrdiff_t>(ChainEnd()),
                                     [](const Slot& slot) { return !slot.members.empty(); });
    if (working)
    {
        // Both lists are in squad member order: merged, the waiting members keep it. Merged in
        // a lent vector and copied back, so the slot keeps its storage.
        std::vector<Entity*>& waiting = m_order[second].members;
        ScratchVector<Entity*> merged;
        merged.Get().reserve(waiting.size() + finished.size());
        // Waiting {3} and finished {1, 7} give {1, 3, 7}.
        std::merge(waiting.begin(), waiting.end(), finished.begin(), finished.end(),
                   std::back_inserter(merged.Get()),
                   [](const Entity* a, const Entity* b) { return a->GetID() < b->GetID(); });
        waiting.assign(merged.begin(), merged.end());
        finished.clear();
    }
}

bool SquadParallelStateProcessor::Update()
{
    return Update(m_controller.GetSquad().GetMemberIDs());
}

bool SquadParallelStateProcessor::Update(const std::vector<uint32_t>& memberIDs)
{
    Assign(memberIDs);
    for (Slot& slot : m_order)
    {
        slot.ids.clear();
        if (slot.members.empty())
        {
            // A slot without members holds no lists: their storage serves the slots (and the
            // plan steps) that have members meanwhile.
            ScratchVector<Entity*>::GiveBackStorage(slot.members);
            ScratchVector<uint32_t>::GiveBackStorage(slot.ids);
            continue;
        }
        ScratchVector<uint32_t>::Reserve(slot.ids, slot.members.capacity());
        for (const Entity* member : slot.members)
        {
            slot.ids.push_back(member->GetID());
        }
    }
    // A separate pass, so that each slot's ids are read from its members before any sub-state can
    // act on them.
    for (Slot& slot : m_order)
    {
        if (slot.state->IsEnabled())
        {
            slot.state->SetCurrentGroup(slot.ids);
            slot.state->Update(slot.members);
        }
    }
    const size_t chainBegin = m_hasFirst ? 1 : 0;
    // The second counts as unfinished too. With a first, two links, a second and a third, indices
    // 1 to 3 hold the answer at false, and 0 and 4 do not.
    const size_t unfinishedEnd = m_hasSecond ? ChainEnd() + 1 : ChainEnd();
    bool anyAssigned = false;
    for (size_t i = 0; i < m_order.size(); ++i)
    {
        // The lists are as Assign left them before the sub-states ran, so work completed in this
        // update shows in the answer of a later one.
        if (m_order[i].members.empty())
        {
            continue;
        }
        anyAssigned = true;
        if (i >= chainBegin && i < unfinishedEnd)
        {
            return false;
        }
    }
    const size_t third = ThirdIndex();
    // If only the first holds members the answer is false, since somebody was assigned but nobody
    // reached the third. Without a third sub-state, done means that no member was assigned at all.
    return !anyAssigned || (third != npos && !m_order[third].members.empty());
}

void SquadParallelStateProcessor::RequestExit()
{
    // Unlike Enter, this and Exit reach the disabled sub-states as well.
    for (Slot& slot : m_order)
    {
        slot.state->RequestExit();
    }
}

void SquadParallelStateProcessor::Exit()
{
    for (Slot& slot : m_order)
    {
        slot.state->Exit();
    }
}

const std::vector<Entity*>& SquadParallelStateProcessor::GetAssigned(size_t index) const
{
    static const std::vector<Entity*> s_none;
    return index < m_order.size() ? m_order[index].members : s_none;
}

void SquadParallelStateProcessor::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("ParallelStateCount");
    static const Dictionary::Key s_members = keyedCRCEntry::s_dictionary.GetKey("MemberCount");
    static const Dictionary::Key s_member = keyedCRCEntry::s_dictionary.GetKey("Member");
    static const Dictionary::Key s_keptCount = keyedCRCEntry::s_dictionary.GetKey("KeptCount");
    static const Dictionary::Key s_kept = keyedCRCEntry::s_dictionary.GetKey("Kept");

    AddCRCValue(block, s_count, static_cast<uint32_t>(m_order.size()));
    for (const Slot& slot : m_order)
    {
        slot.state->GetSyncToken(block);
        // Ids, not the members: one may have been deleted since the update.
        AddCRCValue(block, s_members, static_cast<uint32_t>(slot.ids.size()));
        for (uint32_t id : slot.ids)
        {
            AddCRCValue(block, s_member, id);
        }
    }
    AddCRCValue(block, s_keptCount, static_cast<uint32_t>(m_kept.size()));
    for (uint32_t id : m_kept)
    {
        AddCRCValue(block, s_kept, id);
    }
}

void SquadParallelStateProcessor::SaveTo(WorldCommandWriteStream& stream) const
{
    stream.Transfer(static_cast<uint32_t>(m_order.size()));
    for (const Slot& slot : m_order)
    {
        stream.Transfer(static_cast<uint32_t>(slot.ids.size()));
        for (const uint32_t id : slot.ids)
        {
            stream.Transfer(id);
        }
    }
    stream.Transfer(static_cast<uint32_t>(m_kept.size()));
    for (const uint32_t id : m_kept)
    {
        stream.Transfer(id);
    }
}

void SquadParallelStateProcessor::LoadFrom(WorldCommandReadStream& stream)
{
    const auto readIds = [&stream](std::vector<uint32_t>& ids)
    {
        uint32_t count = 0;
        stream.Transfer(count);
        // An id takes four bytes, so with 10 bytes remaining a count of 3 is refused before any
        // room is taken for it. The list then keeps what it held.
        if (stream.HasFailed() || count > stream.GetReader().GetRemaining() / 4)
        {
            stream.Fail();
            return;
        }
        ids.assign(count, 0);
        for (uint32_t& id : ids)
        {
            stream.Transfer(id);
        }
    };
    uint32_t slots = 0;
    stream.Transfer(slots);
    // The slots are matched by position alone, so the processor must already have its sub-states,
    // in the same order as when it was saved.
    if (slots != m_order.size())
    {
        stream.Fail();
        return;
    }
    for (Slot& slot : m_order)
    {
        readIds(slot.ids);
        // Until the next update GetAssigned gives empty lists, while the sync token already
        // reports the loaded ids.
        slot.members.clear();
    }
    readIds(m_kept);
}
