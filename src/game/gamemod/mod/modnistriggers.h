#pragma once

// The match as a cinematic's simulation triggers reach it (NIS::SimTriggerTarget): the
// scenario's entity groups, the world's mission-editor command interface, the scenario's
// scripting state (script text runs as a protected call within the script budget; an error is
// a script warning of the scripting log, and the step goes on), and, at a cinematic's end, the
// squads and entities that remain, made through ModNISInterface:
//   - every remain squad of the cinematic becomes a squad of its blueprint, owned by its player
//     (the index among the world's players in ascending id, from 0; none beyond them) and
//     joining its squad group;
//   - every remaining actor becomes an entity of its designated blueprint (or the one found
//     for its model) at its end transform, owned by its squad's owner or its own player,
//     joining the remain squad of its squad name (without letter case) and its entity group;
//   - a squad that gained no member is deleted again.
// Simulation thread, inside a step.

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/nis/simtriggertarget.h"

class ModWorld;

class ModNISTriggers final : public NIS::SimTriggerTarget
{
public:
    explicit ModNISTriggers(ModWorld& world) : m_world(world) {}

    bool GetGroupEntities(std::string_view group, std::vector<uint32_t>& out) const override;
    void RunEntityCommands(uint32_t entityId, const NIS::CommandList& commands) override;
    void RunPointCommands(const Math::Matrix43f& at, const NIS::CommandList& commands) override;
    void RunScript(std::string_view text, std::string_view cinematic) override;
    void CreateRemaining(const std::vector<NIS::SimRemainActor>& actors,
                         const std::vector<NIS::RemainSquadEntry>& squads) override;

    // What the last CreateRemaining made (for the match summary and tests).
    struct Remains
    {
        uint32_t squads = 0;  // squads kept (with members)
        uint32_t entities = 0;
    };
    const Remains& GetLastRemains() const { return m_lastRemains; }

private:
    ModWorld& m_world;
    Remains m_lastRemains;
};
