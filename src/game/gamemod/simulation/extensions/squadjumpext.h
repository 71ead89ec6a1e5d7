#pragma once

// Whether a squad may jump, how far its energy lets it jump, and the energy a jump costs
// (squad extension 14, on squads whose blueprint has "squad_jump_ext"). It keeps nothing of its
// own: everything comes from the blueprint's squad jump bag and the squad's energy. Not saved;
// the base sync token.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/squadextension.h"

class Squad;
class SquadJumpExtInfo;
struct SquadExtensionEntry;

class SquadJumpExt : public SquadExtension
{
public:
    // "jump_enable_squad_modifier": the squad's and its owner's enable counts.
    static constexpr uint32_t kJumpEnableSquadModifier = 9;

    explicit SquadJumpExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadJumpExt"; }

    // The distance the squad can jump: 0 without the bag; the request without energy or with
    // an energy per distance of 0; else what the modified energy less the jump's cost buys,
    // limited to a request other than 0.
    float GetMaxJumpDistance(float requested) const;
    // Takes the energy of a jump of that distance (per distance, plus the cost).
    void SpendJumpEnergy(float distance) const;
    // False when the jump enable modifier sums below 0, without the bag, when the energy cannot
    // pay the jump's cost, or when a requirement of the bag fails for the squad.
    bool CanJump() const;

    // The squad's jump bag, else null.
    const SquadJumpExtInfo* GetBag() const;
    // The squad's extension, else null.
    static SquadJumpExt* OfSquad(const Squad* squad);
};
