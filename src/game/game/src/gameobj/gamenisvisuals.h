#pragma once

// The cinematic's visual services over the session's animator dispatch executor: actors the
// cinematic creates are visuals of presentation handle ids (AnimatorDispatch's presentation
// bit), made, moved, shown and told their animator data through the executor at once (the
// cinematic runs on the main thread, between the executor's own drains); the visuals of
// entities are reached by their entity ids. The cinematic's hold on an animator (its animated
// bounding volume, cinematic flags, custom animation value and option mask) is set on the
// animator visual; the per-frame list and the single advances go through the visual manager.
// What the cinematic set is also noted here per visual (with the cinematic clock it follows
// and the player whose team colours it shows) and acted on by Advance. A created actor of a
// player is coloured as the match colours its entities: the player's scheme of the team-colour
// manager shown on the visual by the executor (a player without a scheme leaves it as it is;
// one not readable yet is tried again on each Advance). Presentation only; main thread.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "game/nis/visualservices.h"

class AnimatorDispatchExecutor;
class AnimatorVisual;
class GameNISActorWorld;

class GameNISVisuals final : public NIS::VisualServices
{
public:
    // What the cinematic set on a visual beyond what its animator keeps.
    struct CinematicState
    {
        NIS::FrameSyncBlock* clock = nullptr;  // null: the game's clock
        bool animatedBoundingVolume = false;
        bool cinematicDriven = false;
        float customAnimation = 0.0f;
        uint32_t clearedOptionBits = 0;
        bool frameUpdate = false;
        std::set<std::string> states;     // state machines the cinematic set
        std::set<std::string> variables;  // variables the cinematic set
        int32_t teamPlayer = -1;          // the player whose colours it shows; -1: none
        bool teamShown = false;           // the player's colours are on the visual
    };

    // The executor the visuals live in (not owned; null: nothing is made or sent). Before it
    // changes, the visuals made in the old one are destroyed there.
    void SetExecutor(AnimatorDispatchExecutor* executor);
    AnimatorDispatchExecutor* GetExecutor() const { return m_executor; }
    // The match whose players' team colours the created actors show (not owned; null: none).
    void SetActorWorld(const GameNISActorWorld* world) { m_world = world; }
    // One update of the cinematic player: the visuals on a cinematic clock that reached a new
    // frame step on to their last transform, and every visual on the per-frame list with an
    // animated bounding volume has its bounds follow its animation.
    void Advance(float dt);

    const CinematicState* FindState(NIS::VisualHandle visual) const;
    size_t GetCreatedCount() const { return m_created.size(); }

    // NIS::VisualServices
    NIS::VisualHandle VisualCreate(const std::string& blueprint, int32_t option,
                                   const Math::Matrix43f& transform) override;
    void VisualDestroy(NIS::VisualHandle visual) override;
    void SetTransform(NIS::VisualHandle visual, const Math::Matrix43f& transform, bool interpolate,
                      float weight) override;
    void SetVisible(NIS::VisualHandle visual, bool visible) override;
    void SetTeamPlayer(NIS::VisualHandle visual, int32_t playerIndex) override;
    void SetUpdater(NIS::VisualHandle visual, NIS::FrameSyncBlock* clock) override;
    void PreFirstSimulate(NIS::VisualHandle visual, float frameRate) override;
    void SetEvent(NIS::VisualHandle visual, dca::Key event) override;
    void SetState(NIS::VisualHandle visual, dca::Key machine, dca::Key state) override;
    void SetVariable(NIS::VisualHandle visual, dca::Key variable, float value, bool flag) override;
    void StartAction(NIS::VisualHandle visual, int32_t actionId, dca::Key action, uint8_t flagA,
                     uint8_t flagB, float blend, int32_t priority, int32_t count) override;
    void StopAction(NIS::VisualHandle visual, int32_t actionId) override;
    void SetActionParameter(NIS::VisualHandle visual, dca::Key action, dca::Key parameter) override;
    void SetTargetTransform(NIS::VisualHandle visual, dca::Key target,
                            const Math::Matrix43f& transform) override;
    void SetTargetVisual(NIS::VisualHandle visual, dca::Key target,
                         NIS::VisualHandle targetVisual) override;
    bool IsAnimatorVisual(NIS::VisualHandle visual) const override;
    void SetAnimatedBoundingVolume(NIS::VisualHandle visual, bool on) override;
    void SetCinematicDriven(NIS::VisualHandle visual) override;
    void SetCustomAnimationValue(NIS::VisualHandle visual, float value) override;
    void SetAnimatorOptionBits(NIS::VisualHandle visual, uint32_t bits, bool on) override;
    void AddFrameUpdate(NIS::VisualHandle visual) override;
    void RemoveFrameUpdate(NIS::VisualHandle visual) override;
    void AdvanceVisual(NIS::VisualHandle visual, float seconds) override;
    void GetAnimatorState(NIS::VisualHandle visual, NIS::AnimatorStateList& states,
                          NIS::AnimatorVariableList& variables) const override;
    // Vehicle physics needs the "Physics" setting on; without it a vehicle has none here.
    bool HasVehiclePhysics(NIS::VisualHandle visual) const override;
    void SetVehiclePhysicsWeight(NIS::VisualHandle visual, float weight) override;
    void SetVehiclePhysicsRate(NIS::VisualHandle visual, float rate) override;
    void SetCommandFunctionByteOption(std::string_view name, uint8_t option) override;

private:
    AnimatorVisual* AnimatorOf(NIS::VisualHandle visual) const;
    CinematicState* StateOf(NIS::VisualHandle visual);
    void ShowTeam(NIS::VisualHandle visual, CinematicState& state);
    // The visual manager's list of objects updated every frame.
    void SetForceUpdate(NIS::VisualHandle visual, bool on) const;

    AnimatorDispatchExecutor* m_executor = nullptr;
    const GameNISActorWorld* m_world = nullptr;
    std::map<NIS::VisualHandle, CinematicState> m_states;
    std::set<NIS::VisualHandle> m_created;
};
