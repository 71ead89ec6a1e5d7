#pragma once

// What a cinematic's simulation triggers act on, as the trigger schedule (simtriggerschedule.h)
// sees the match: the scenario's entity groups, the mission-editor command lists on an entity
// or at a transform, the scenario's script state, and the squads and entities that outlast a
// cinematic. The game world implements it; tests install their own. Simulation thread, inside
// a step.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/matrix.h"
#include "game/nis/commandlist.h"

namespace NIS
{
struct RemainSquadEntry;

// An actor stream marked "remain", as the file gives it, at the cinematic's end time.
struct SimRemainActor
{
    std::string name;           // the stream's name
    std::string blueprintName;  // the animator blueprint of its visual
    std::string ebpName;        // the designation: entity blueprint,
    std::string squadName;      // squad,
    std::string entityGroup;    // scripted entity group,
    int32_t playerIndex = 0;    // player (0 the first),
    int32_t element = -1;       // element,
    bool squadLeader = false;   // and leader flags
    bool elementLeader = false;
    Math::Matrix43f transform;  // the stream's transform at the end time

    friend bool operator==(const SimRemainActor&, const SimRemainActor&) = default;
};

class SimTriggerTarget
{
public:
    virtual ~SimTriggerTarget() = default;
    // The entities of the scenario's entity group of that name that are in the world, in the
    // group's order; false when no group has the name.
    virtual bool GetGroupEntities(std::string_view group, std::vector<uint32_t>& out) const = 0;
    // A command list on an entity or at a transform.
    virtual void RunEntityCommands(uint32_t entityId, const CommandList& commands) = 0;
    virtual void RunPointCommands(const Math::Matrix43f& at, const CommandList& commands) = 0;
    // Script text of the cinematic `cinematic` in the scenario's state as a protected call:
    // an error is a traced script error and the step goes on.
    virtual void RunScript(std::string_view text, std::string_view cinematic) = 0;
    // At the end: the remaining actors, and the cinematic's remain squads that none of them
    // belongs to, become squads and entities of the match.
    virtual void CreateRemaining(const std::vector<SimRemainActor>& actors,
                                 const std::vector<RemainSquadEntry>& squads) = 0;
};
}  // namespace NIS
