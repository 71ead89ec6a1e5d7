#pragma once

// The jump link of the squad jump chain: gives each member it holds the entity jump order
// (CMD_Jump with the jump data, kind 37) to its landing spot, once per start of the chain. With
// a number of jumpers above 0, no more members than that are taken (those in the link and those
// already sent, each counted once: a member sent and still in the link counts once). A member
// whose entity jump state runs stays claimed until it lands. The first
// member sent charges the squad's energy for its jump distance. A jump that asks for the special
// landing actions logs the content warning "Missing jump special on completion actions" for a
// member whose blueprint has none (the member still jumps).
//
// The jump information is the owning state's, handed over at every start.
//
// Landing spots are laid out by the owning state: the members' ring around the target (as the
// squad's destination formation places them), facing the jump direction; a member without a
// spot lands on the target. The landing height is the terrain's.
//
// Sync token: section "JumpState": the base's, "m_targetPoint", section "Ent IDs" (one "ID"
// per member sent), section "Spot Map" ("ID", "X", "Y" per spot).

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/propertybags/jumpinfo.h"

class Squad;

class JumpState : public SquadParallelState
{
public:
    struct Spot
    {
        uint32_t entityID = 0;
        Math::Vector2f position{0.0f, 0.0f};
    };

    explicit JumpState(const Squad& squad);

    // A new start: the target, the jump information and the landing spots; nobody sent yet.
    void Configure(const Math::Vector3f& target, const JumpInfo& info, std::vector<Spot> spots);
    const Math::Vector3f& GetTargetPoint() const { return m_targetPoint; }
    const std::vector<uint32_t>& GetSentIDs() const { return m_sent; }
    const std::vector<Spot>& GetSpots() const { return m_spots; }
    const JumpInfo& GetJumpInfo() const { return m_info; }
    // The landing point of the member (its spot, else the target) at the terrain's height.
    Math::Vector3f GetLandingPoint(uint32_t entityID) const;

    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;

private:
    bool WasSent(uint32_t entityID) const;
    // The squad's energy pays for the first jump of a start.
    void Charge(const Entity& member, const Math::Vector3f& landing) const;

    const Squad& m_squad;
    Math::Vector3f m_targetPoint{0.0f, 0.0f, 0.0f};
    std::vector<uint32_t> m_sent;
    std::vector<Spot> m_spots;
    JumpInfo m_info;
};
