#pragma once

// The base of every run-time plan step. The plan processor offers members to the steps of the
// current phase in order (TryAddEntity: the description's requirements filter, then
// AcceptsEntity); a step works for its current entities at each Update and hands each one it
// is done with back through CompleteEntity, and the processor offers those to the later steps.
// A step lives for one phase; it holds its description (shared), never owns a member.
//
// Members are kept as ascending entity ids and looked up in the world when used, so a member
// destroyed meanwhile is simply skipped (and leaves at the processor's next update).
//
// Sync token: the section "SquadPlanState": "Current ents", "Newly Comp ents", then the step's
// own GetSyncToken.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/recycledblocks.h"
#include "game/gamemod/simulation/propertybags/squadplanstateinfo.h"

class CRCBlock;
class Entity;
class SquadPlanProcessor;
class WorldCommandReadStream;
class WorldCommandWriteStream;

class SquadPlanState
{
public:
    SquadPlanState(std::shared_ptr<const SquadPlanStateInfo> info, SquadPlanProcessor& processor);
    virtual ~SquadPlanState();
    // Plan steps make and drop these while the squads fight: their blocks are recycled.
    AFL2_RECYCLED_ALLOCATION
    SquadPlanState(const SquadPlanState&) = delete;
    SquadPlanState& operator=(const SquadPlanState&) = delete;

    // Step slots
    // Once when the phase starts, after all its steps exist.
    virtual void Enter() {}
    // Once when the phase ends.
    virtual void Exit() {}
    virtual bool AcceptsEntity(const Entity& /*entity*/) const { return true; }
    virtual void Update() = 0;
    virtual void DebugRender() const {}
    virtual const char* GetName() const = 0;
    virtual void GetSyncToken(CRCBlock& /*block*/) const {}
    virtual void AppendDebugString(std::string& /*text*/) const {}
    // A saved game: the step's own values after the member lists (none by default).
    virtual void SaveTo(WorldCommandWriteStream& /*stream*/) const {}
    virtual void LoadFrom(WorldCommandReadStream& /*stream*/) {}

    // The requirements filter (the entity as owner, its blueprint as subject), then
    // AcceptsEntity; true when the entity became a current entity.
    bool TryAddEntity(const Entity& entity);
    void CompleteEntity(uint32_t entityID);
    void CompleteEntities(const std::vector<uint32_t>& entityIDs);
    // Forgets the entity (current and completed).
    void RemoveEntity(uint32_t entityID);
    void ClearEntities();
    // Takes the completed entities out of the current ones and answers them in `completed`,
    // whose storage the state keeps for its next completions.
    void TakeCompleted(std::vector<uint32_t>& completed);

    const SquadPlanStateInfo* GetInfo() const { return m_info.get(); }
    SquadPlanProcessor& GetProcessor() const { return m_processor; }
    const std::vector<uint32_t>& GetCurrentEntities() const { return m_current; }
    const std::vector<uint32_t>& GetNewlyCompleted() const { return m_completed; }
    // The current entities that the world still has, in id order.
    std::vector<Entity*> GetCurrentEntityPointers() const;
    bool HasCurrentEntity(uint32_t entityID) const;

    // The section "SquadPlanState" with the step's own token inside.
    void WriteSyncToken(CRCBlock& block) const;
    // The member lists, then SaveTo / LoadFrom.
    void Save(WorldCommandWriteStream& stream) const;
    void Load(WorldCommandReadStream& stream);

protected:
    template <class Info>
    const Info& InfoAs() const
    {
        return static_cast<const Info&>(*m_info);
    }

private:
    // The room a list of entities takes when it first gets one: the squad's size.
    size_t ListRoom() const;

    std::shared_ptr<const SquadPlanStateInfo> m_info;
    SquadPlanProcessor& m_processor;
    std::vector<uint32_t> m_current;
    std::vector<uint32_t> m_completed;
};
