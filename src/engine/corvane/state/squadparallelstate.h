#pragma once

// One sub-state of a squad's parallel processor: it works for the members the processor
// assigns to it, while the other sub-states work for the rest. The base keeps the enabled mark
// and two groups of member ids: the current group (the members the processor gave it for this
// update) and the previous group (those of its previous update); current members that are not
// in the previous group are the newcomers. The game's sub-states say for which members they
// have work and what they do.

#include <cstdint>
#include <vector>

#include "engine/util/recycledblocks.h"
#include "engine/util/scratchvector.h"

class CRCBlock;
class Entity;
class WorldCommandReadStream;
class WorldCommandWriteStream;

class SquadParallelState
{
public:
    explicit SquadParallelState(int32_t id) : m_id(id) {}
    // Gives the groups' lists to the thread's spare vectors (scratchvector.h).
    virtual ~SquadParallelState();
    // Plan steps make and drop these while the squads fight: their blocks are recycled.
    AFL2_RECYCLED_ALLOCATION
    SquadParallelState(const SquadParallelState&) = delete;
    SquadParallelState& operator=(const SquadParallelState&) = delete;

    int32_t GetID() const { return m_id; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // Whether the member should be this sub-state's; false by default.
    virtual bool HasWorkFor(const Entity& member) const;
    // Empties both groups.
    virtual void Enter();
    // One tick with the members assigned to it (ascending id); the base makes the current group
    // the previous one, so a sub-state that overrides it calls it last. Whether the chain is
    // done is the processor's test over where the members went.
    virtual void Update(const std::vector<Entity*>& members);
    virtual void RequestExit();
    virtual void Exit();
    // "SubStateID", "Enabled"; a derived sub-state appends after calling it.
    virtual void GetSyncToken(CRCBlock& block) const;
    // A saved game: enabled and both groups; a derived sub-state appends its own after them.
    virtual void SaveTo(WorldCommandWriteStream& stream) const;
    virtual void LoadFrom(WorldCommandReadStream& stream);

    // Member groups (ascending entity ids)
    // Set by the processor before each update. The groups take the room the processor's list
    // has (the squad's size) when they first need more, so they grow once, not member by
    // member.
    void SetCurrentGroup(const std::vector<uint32_t>& ids);
    const std::vector<uint32_t>& GetCurrentGroup() const { return m_current; }
    const std::vector<uint32_t>& GetPreviousGroup() const { return m_previous; }
    // The current members that were not in the previous group (lent: asked every update).
    ScratchVector<uint32_t> GetNewcomers() const;

private:
    int32_t m_id;
    bool m_enabled = true;
    std::vector<uint32_t> m_current;
    std::vector<uint32_t> m_previous;
};
