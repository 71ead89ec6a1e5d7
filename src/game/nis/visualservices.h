#pragma once

// The cinematic's way to the animator visuals it creates and moves. The executors of actors
// and animations reach the visuals only through this interface; the cinematic glue
// implements it over the animator dispatch queue, the animator visuals, their vehicle
// physics and the visual manager, and tests install a recording stand-in.
//
// A visual is named by a 32-bit handle, 0 for none; every operation does nothing for handle 0
// or a handle whose visual is gone. The sends follow the dispatch queue's rule: while the
// queue is inside its own update they are queued, otherwise they run at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"

namespace NIS
{
class FrameSyncBlock;

using VisualHandle = uint32_t;
constexpr VisualHandle kNoVisual = 0;

// The animator's state as a remaining actor carries it to the game.
using AnimatorStateList = std::vector<std::pair<std::string, std::string>>;  // machine, state
using AnimatorVariableList = std::vector<std::pair<std::string, float>>;

class VisualServices
{
public:
    // The animator option bit cleared for the visuals a cinematic animates.
    static constexpr uint32_t kCinematicAnimatorOptionBit = 1u << 4;
    // The command functions an actor's seek switches to byte option 1, so that replayed
    // animation commands start no one-shot sound or effect; a missing one is skipped.
    static constexpr const char* kReplayCommandFunctions[6] = {
        "fx_attach",    "fx_orphan",    "splat_attach_fixed_pos",
        "splat_orphan", "sound_attach", "sound_orphan"};

    virtual ~VisualServices() = default;

    // Lifetime and placement.
    //
    // A new animator visual of the blueprint placed at `transform`; 0 when it cannot be made.
    virtual VisualHandle VisualCreate(const std::string& /*blueprint*/, int32_t /*option*/,
                                      const Math::Matrix43f& /*transform*/)
    {
        return kNoVisual;
    }
    virtual void VisualDestroy(VisualHandle /*visual*/) {}
    // interpolate: the matrix becomes the next interpolation target with `weight`;
    // otherwise the visual is placed there at once.
    virtual void SetTransform(VisualHandle /*visual*/, const Math::Matrix43f& /*transform*/,
                              bool /*interpolate*/, float /*weight*/)
    {
    }
    virtual void SetVisible(VisualHandle /*visual*/, bool /*visible*/) {}
    // A visual the cinematic created shows the team colours of the player of that index (among
    // the world's players in ascending id, from 0); an index of no player, or a player without
    // colours, leaves it as it is.
    virtual void SetTeamPlayer(VisualHandle /*visual*/, int32_t /*playerIndex*/) {}
    // The visual's animation follows the cinematic clock instead of the game's.
    virtual void SetUpdater(VisualHandle /*visual*/, FrameSyncBlock* /*clock*/) {}
    virtual void PreFirstSimulate(VisualHandle /*visual*/, float /*frameRate*/) {}

    // Animator sends.
    virtual void SetEvent(VisualHandle /*visual*/, dca::Key /*event*/) {}
    virtual void SetState(VisualHandle /*visual*/, dca::Key /*machine*/, dca::Key /*state*/) {}
    virtual void SetVariable(VisualHandle /*visual*/, dca::Key /*variable*/, float /*value*/,
                             bool /*flag*/)
    {
    }
    virtual void StartAction(VisualHandle /*visual*/, int32_t /*actionId*/, dca::Key /*action*/,
                             uint8_t /*flagA*/, uint8_t /*flagB*/, float /*blend*/,
                             int32_t /*priority*/, int32_t /*count*/)
    {
    }
    virtual void StopAction(VisualHandle /*visual*/, int32_t /*actionId*/) {}
    virtual void SetActionParameter(VisualHandle /*visual*/, dca::Key /*action*/,
                                    dca::Key /*parameter*/)
    {
    }
    virtual void SetTargetTransform(VisualHandle /*visual*/, dca::Key /*target*/,
                                    const Math::Matrix43f& /*transform*/)
    {
    }
    virtual void SetTargetVisual(VisualHandle /*visual*/, dca::Key /*target*/,
                                 VisualHandle /*targetVisual*/)
    {
    }

    // What only animator visuals have; every one does nothing for another visual.
    virtual bool IsAnimatorVisual(VisualHandle /*visual*/) const { return false; }
    // On allocates the animated bounding volume and sets its flag; off frees and clears it.
    // Both keep the visual manager's copy of the flag.
    virtual void SetAnimatedBoundingVolume(VisualHandle /*visual*/, bool /*on*/) {}
    virtual void SetCinematicDriven(VisualHandle /*visual*/) {}
    // 1 while a cinematic's custom animation mode is on, -1 after.
    virtual void SetCustomAnimationValue(VisualHandle /*visual*/, float /*value*/) {}
    virtual void SetAnimatorOptionBits(VisualHandle /*visual*/, uint32_t /*bits*/, bool /*on*/) {}
    // The visual manager's list of objects updated every frame (never added twice).
    virtual void AddFrameUpdate(VisualHandle /*visual*/) {}
    virtual void RemoveFrameUpdate(VisualHandle /*visual*/) {}
    // The visual manager advances the animator by `seconds` (never negative) since its last
    // update.
    virtual void AdvanceVisual(VisualHandle /*visual*/, float /*seconds*/) {}
    // The animator's current states and variables; both empty for another visual.
    virtual void GetAnimatorState(VisualHandle /*visual*/, AnimatorStateList& /*states*/,
                                  AnimatorVariableList& /*variables*/) const
    {
    }

    // Vehicle physics of an animator visual (weight 0 to 1, rate per second; the weight moves
    // by rate x step and stops at 0 or 1 with the rate set to 0; weight 0 runs no vehicle
    // simulation).
    virtual bool HasVehiclePhysics(VisualHandle /*visual*/) const { return false; }
    virtual void SetVehiclePhysicsWeight(VisualHandle /*visual*/, float /*weight*/) {}
    virtual void SetVehiclePhysicsRate(VisualHandle /*visual*/, float /*rate*/) {}

    // The byte option of the named data-condition-action command function; a name that is
    // not registered is skipped.
    virtual void SetCommandFunctionByteOption(std::string_view /*name*/, uint8_t /*option*/) {}
};
}  // namespace NIS
