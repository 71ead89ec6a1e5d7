/*
 * Carries out a cinematic's requests on visuals by passing them to the animator dispatch executor,
 * the animator visuals themselves or the visual manager. Two collections hold what must be
 * remembered: m_created lists the visuals made here, which are destroyed here, and m_states holds
 * notes on created and entity visuals alike. Most setters act at once; the clock, team colours and
 * per-frame bounds also need Advance to be called on each update. Entries get into m_states
 * through StateOf, which needs an executor, and SetExecutor empties both collections before it
 * switches.
 */
#include "game/game/src/gameobj/gamenisvisuals.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "game/game/src/gameobj/gamenisactorworld.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/nis/player.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/vehiclephysics.h"
#include "game/simvis/visbehaviour.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/vizmanager.h"
#include "shared/dataconditionaction/commandbpdatabase.h"

namespace
{
// Cinematic actors are seen by every player.
constexpr uint32_t kSeenByAll = 0xFFFFFFFFu;
}  // namespace

// Setting the same executor again changes nothing, so the actors survive it. Otherwise the created
// visuals are destroyed while m_executor still points to the one they live in. The notes on entity
// visuals are dropped too, but those visuals are left alone.
void GameNISVisuals::SetExecutor(AnimatorDispatchExecutor* executor)
{
    if (executor == m_executor)
    {
        return;
    }
    if (m_executor != nullptr)
    {
        for (const NIS::VisualHandle visual : m_created)
        {
            m_executor->VisualDestroy(visual);
        }
    }
    m_created.clear();
    m_states.clear();
    m_executor = executor;
}

void GameNISVisuals::Advance(float /*dt*/)
{
    // A visual on a cinematic clock moves on to the transform it was last given when its
    // clock has reached a new frame (each clock's flag taken once).
    std::vector<std::pair<NIS::FrameSyncBlock*, bool>> clocks;
    // Taking a clock's flag uses it up, so the answer is kept for the rest of this pass. With two
    // actors on one clock, the first takes the flag and the second finds the stored answer; asking
    // again would leave the second a frame behind.
    for (const auto& [visual, state] : m_states)
    {
        NIS::FrameSyncBlock* clock = state.clock;
        if (clock == nullptr)
        {
            continue;
        }
        auto it = std::find_if(clocks.begin(), clocks.end(),
                               [clock](const auto& entry) { return entry.first == clock; });
        if (it == clocks.end())
        {
            clocks.emplace_back(clock, clock->TakeNewFrame());
            it = clocks.end() - 1;
        }
        // No null test on m_executor is needed: an entry in m_states implies that one is set. The
        // visual itself may be gone, which the lookup covers.
        Visual* shown = it->second ? m_executor->FindVisual(visual) : nullptr;
        if (auto* behaviour =
                shown != nullptr ? dynamic_cast<VisBehaviour*>(shown->GetBehaviour()) : nullptr)
        {
            behaviour->StepFrame();
        }
    }
    // This retries the players whose colours could not be shown when SetTeamPlayer was called;
    // once teamShown is set the visual is passed over.
    for (auto& [visual, state] : m_states)
    {
        if (state.teamPlayer >= 0 && !state.teamShown)
        {
            ShowTeam(visual, state);
        }
    }
    // The bounds come last, after the visuals on a clock have stepped in this same update.
    for (const auto& [visual, state] : m_states)
    {
        if (!state.frameUpdate)
        {
            continue;
        }
        AnimatorVisual* animator = AnimatorOf(visual);
        if (animator != nullptr && animator->GetAnimatedBoundingVolume() != nullptr)
        {
            animator->RequestAnimatedUpdate();
            animator->RecomputeBounds();
        }
    }
}

// Unlike StateOf, this lookup adds no entry, so a null result means that nothing has been noted
// for the visual.
const GameNISVisuals::CinematicState* GameNISVisuals::FindState(NIS::VisualHandle visual) const
{
    const auto it = m_states.find(visual);
    return it == m_states.end() ? nullptr : &it->second;
}

// Makes the entry on first use, but not for a handle the executor doesn't know, so a stale handle
// leaves no notes behind. The pointer stays valid while other entries are added, as std::map
// doesn't move its elements; VisualDestroy and SetExecutor end its life.
GameNISVisuals::CinematicState* GameNISVisuals::StateOf(NIS::VisualHandle visual)
{
    if (visual == NIS::kNoVisual || m_executor == nullptr ||
        m_executor->FindVisual(visual) == nullptr)
    {
        return nullptr;
    }
    return &m_states[visual];
}

// Gives null both for an unknown handle and for a visual of another kind, since dynamic_cast
// passes a null pointer through. Callers can thus test one result for both cases.
AnimatorVisual* GameNISVisuals::AnimatorOf(NIS::VisualHandle visual) const
{
    if (visual == NIS::kNoVisual || m_executor == nullptr)
    {
        return nullptr;
    }
    return dynamic_cast<AnimatorVisual*>(m_executor->FindVisual(visual));
}

NIS::VisualHandle GameNISVisuals::VisualCreate(const std::string& blueprint, int32_t /*option*/,
                                               const Math::Matrix43f& transform)
{
    if (m_executor == nullptr || blueprint.empty())
    {
        return NIS::kNoVisual;
    }
    // The id is taken before it is known whether the blueprint exists, so a failed creation uses
    // one up.
    const uint32_t id = AnimatorDispatch::Instance().TakePresentationID();
    m_executor->VisualCreate(id, blueprint, transform, false, {});
    const Visual* made = m_executor->FindVisual(id);
    const auto* animator = dynamic_cast<const AnimatorVisual*>(made);
    // Failure shows in two ways: no visual at all, or an animator visual without its blueprint
    // resource. A visual that is not an animator visual is accepted as it is.
    if (made == nullptr || (animator != nullptr && animator->GetBlueprintResource() == nullptr))
    {
        // No such blueprint: the handle (and a visual without one) goes too.
        m_executor->VisualDestroy(id);
        return NIS::kNoVisual;
    }
    // Being in this set makes the visual the cinematic's own: VisualDestroy and SetExecutor will
    // destroy it, and SetTeamPlayer will colour it.
    m_created.insert(id);
    return id;
}

void GameNISVisuals::VisualDestroy(NIS::VisualHandle visual)
{
    if (m_executor == nullptr || visual == NIS::kNoVisual)
    {
        return;
    }
    // The notes go for an entity's visual as well, so Advance stops acting on it even though the
    // visual lives on.
    m_states.erase(visual);
    // Only what the cinematic made is destroyed; an entity's visual stays the game's.
    if (m_created.erase(visual) != 0)
    {
        m_executor->VisualDestroy(visual);
    }
}

void GameNISVisuals::SetTransform(NIS::VisualHandle visual, const Math::Matrix43f& transform,
                                  bool interpolate, float weight)
{
    if (m_executor != nullptr && visual != NIS::kNoVisual)
    {
        m_executor->SetTransform(visual, transform, interpolate, weight);
    }
}

void GameNISVisuals::SetVisible(NIS::VisualHandle visual, bool visible)
{
    if (m_executor != nullptr && visual != NIS::kNoVisual)
    {
        // The executor's flag has the opposite sense, hence the negation: true hides the visual.
        m_executor->SetVisibility(visual, !visible, kSeenByAll);
    }
}

void GameNISVisuals::SetTeamPlayer(NIS::VisualHandle visual, int32_t playerIndex)
{
    // Only the cinematic's own actors: an entity's visual shows its owner's colours already.
    CinematicState* state =
        playerIndex >= 0 && m_created.count(visual) != 0 ? StateOf(visual) : nullptr;
    // A negative player index also ends here, so it does not take back a player set earlier.
    if (state == nullptr)
    {
        return;
    }
    state->teamPlayer = playerIndex;
    // Cleared so that a change of player is shown even when the colours of the previous one are
    // already on the visual. If the attempt below fails, Advance repeats it.
    state->teamShown = false;
    ShowTeam(visual, *state);
}

// Returns without setting teamShown when the manager, the player's id or the scheme is not there
// yet, and that is what makes Advance try again. Callers pass an entry of m_states, so m_executor
// is set.
void GameNISVisuals::ShowTeam(NIS::VisualHandle visual, CinematicState& state)
{
    TeamColourManager* colours = TeamColourManager::Instance();
    const uint32_t playerId = m_world != nullptr ? m_world->FindPlayerId(state.teamPlayer) : 0;
    if (colours == nullptr || playerId == 0 || !colours->HasPlayerChapter(playerId))
    {
        return;
    }
    m_executor->ShowChapter(visual, colours->GetPlayerChapter(playerId, 0));
    state.teamShown = true;
}

void GameNISVisuals::SetUpdater(NIS::VisualHandle visual, NIS::FrameSyncBlock* clock)
{
    if (CinematicState* state = StateOf(visual))
    {
        // The pointer is kept and read on each Advance, so the clock must outlive this entry or be
        // replaced first. Null takes the visual off the cinematic clock, and Advance then skips
        // its step.
        state->clock = clock;
    }
}

void GameNISVisuals::PreFirstSimulate(NIS::VisualHandle visual, float frameRate)
{
    if (m_executor != nullptr && visual != NIS::kNoVisual && frameRate > 0.0f)
    {
        // Turns a rate into the length of one frame: 25 frames per second gives 0.04 s. The test
        // above keeps zero and negative rates out of the division.
        m_executor->PreFirstSimulate(visual, 1.0f / frameRate);
    }
}

void GameNISVisuals::SetEvent(NIS::VisualHandle visual, dca::Key event)
{
    if (m_executor != nullptr && visual != NIS::kNoVisual)
    {
        m_executor->FireEvent(visual, dca::GetString(event));
    }
}

void GameNISVisuals::SetState(NIS::VisualHandle visual, dca::Key machine, dca::Key state)
{
    if (m_executor == nullptr || visual == NIS::kNoVisual)
    {
        return;
    }
    m_executor->SetState(visual, machine, state, 0.0f);
    if (CinematicState* kept = StateOf(visual))
    {
        // Just the machine's name is noted, not the state it was set to; GetAnimatorState asks the
        // animator for the value current at that time.
        kept->states.insert(dca::GetString(machine));
    }
}

void GameNISVisuals::SetVariable(NIS::VisualHandle visual, dca::Key variable, float value,
                                 bool flag)
{
    if (m_executor == nullptr || visual == NIS::kNoVisual)
    {
        return;
    }
    m_executor->SetVariable(visual, dca::GetString(variable), value, flag);
    if (CinematicState* kept = StateOf(visual))
    {
        // The set keeps one copy of a name however often the variable is written.
        kept->variables.insert(dca::GetString(variable));
    }
}

void GameNISVisuals::StartAction(NIS::VisualHandle visual, int32_t actionId, dca::Key action,
                                 uint8_t flagA, uint8_t /*flagB*/, float blend,
                                 int32_t /*priority*/, int32_t /*count*/)
{
    if (m_executor != nullptr && visual != NIS::kNoVisual)
    {
        // The action id becomes the handle that StopAction uses later. Both calls make the same
        // cast, so even a negative id matches itself.
        m_executor->StartHandledAction(visual, static_cast<uint32_t>(actionId), action, action, 0,
                                       flagA, 0.0f, blend, nullptr);
    }
}

void GameNISVisuals::StopAction(NIS::VisualHandle visual, int32_t actionId)
{
    if (m_executor != nullptr && visual != NIS::kNoVisual)
    {
        m_executor->StopHandledAction(visual, static_cast<uint32_t>(actionId));
    }
}

void GameNISVisuals::SetActionParameter(NIS::VisualHandle visual, dca::Key action,
                                        dca::Key parameter)
{
    if (m_executor != nullptr && visual != NIS::kNoVisual)
    {
        m_executor->SetActionParameter(visual, action, parameter);
    }
}

void GameNISVisuals::SetTargetTransform(NIS::VisualHandle visual, dca::Key target,
                                        const Math::Matrix43f& transform)
{
    if (m_executor != nullptr && visual != NIS::kNoVisual)
    {
        m_executor->SetTargetTransform(visual, target, transform);
    }
}

void GameNISVisuals::SetTargetVisual(NIS::VisualHandle visual, dca::Key target,
                                     NIS::VisualHandle targetVisual)
{
    if (m_executor != nullptr && visual != NIS::kNoVisual)
    {
        m_executor->SetTargetVisual(visual, target, targetVisual);
    }
}

bool GameNISVisuals::IsAnimatorVisual(NIS::VisualHandle visual) const
{
    return AnimatorOf(visual) != nullptr;
}

void GameNISVisuals::SetAnimatedBoundingVolume(NIS::VisualHandle visual, bool on)
{
    AnimatorVisual* animator = AnimatorOf(visual);
    CinematicState* state = animator != nullptr ? StateOf(visual) : nullptr;
    // One test covers both pointers, as state is null whenever animator is.
    if (state == nullptr)
    {
        return;
    }
    state->animatedBoundingVolume = on;
    animator->SetAnimatedBoundingVolume(on);
    // Either way the bounds start again from the visual's current pose.
    animator->RecomputeBounds();
}

void GameNISVisuals::SetCinematicDriven(NIS::VisualHandle visual)
{
    AnimatorVisual* animator = AnimatorOf(visual);
    if (CinematicState* state = animator != nullptr ? StateOf(visual) : nullptr)
    {
        // Nothing in this class clears the flag again; it goes with the entry.
        state->cinematicDriven = true;
        animator->SetCinematicDriven();
    }
}

void GameNISVisuals::SetCustomAnimationValue(NIS::VisualHandle visual, float value)
{
    AnimatorVisual* animator = AnimatorOf(visual);
    if (CinematicState* state = animator != nullptr ? StateOf(visual) : nullptr)
    {
        state->customAnimation = value;
        animator->SetCustomAnimationValue(value);
    }
}

void GameNISVisuals::SetAnimatorOptionBits(NIS::VisualHandle visual, uint32_t bits, bool on)
{
    AnimatorVisual* animator = AnimatorOf(visual);
    if (CinematicState* state = animator != nullptr ? StateOf(visual) : nullptr)
    {
        // The note holds the bits now switched off, so switching on removes them. From 0110,
        // switching 0011 off gives 0111; switching 0011 on instead gives 0100.
        state->clearedOptionBits =
            on ? (state->clearedOptionBits & ~bits) : (state->clearedOptionBits | bits);
        animator->SetAnimatorOptionBits(bits, on);
    }
}

void GameNISVisuals::AddFrameUpdate(NIS::VisualHandle visual)
{
    if (CinematicState* state = StateOf(visual))
    {
        // Two things are needed: this flag makes Advance refresh the bounds, and the manager's
        // list keeps the object updated every frame. RemoveFrameUpdate undoes both.
        state->frameUpdate = true;
        SetForceUpdate(visual, true);
    }
}

void GameNISVisuals::RemoveFrameUpdate(NIS::VisualHandle visual)
{
    if (CinematicState* state = StateOf(visual))
    {
        state->frameUpdate = false;
        SetForceUpdate(visual, false);
    }
}

void GameNISVisuals::SetForceUpdate(NIS::VisualHandle visual, bool on) const
{
    Viz::Manager* manager = Viz::Manager::Instance();
    const Visual* shown = m_executor != nullptr ? m_executor->FindVisual(visual) : nullptr;
    if (manager != nullptr && shown != nullptr)
    {
        // The manager is given the visual's own id, not the handle the cinematic uses.
        manager->SetForceUpdate(shown->GetId(), on);
    }
}

void GameNISVisuals::AdvanceVisual(NIS::VisualHandle visual, float seconds)
{
    // The manager steps the animator on from its last update, runs the update stages its
    // record has on and stamps the new time; a negative step counts as none.
    Viz::Manager* manager = Viz::Manager::Instance();
    AnimatorVisual* animator = AnimatorOf(visual);
    if (manager != nullptr && animator != nullptr)
    {
        // A step of -0.5 becomes 0, but the update still runs. With 0.0f as the first argument,
        // std::max turns a NaN into 0 too.
        manager->UpdateObjectNow(animator, std::max(0.0f, seconds));
    }
}

void GameNISVisuals::GetAnimatorState(NIS::VisualHandle visual, NIS::AnimatorStateList& states,
                                      NIS::AnimatorVariableList& variables) const
{
    const AnimatorVisual* animator = AnimatorOf(visual);
    const CinematicState* state = FindState(visual);
    // Without notes there is nothing to report, even if the animator has states of its own. The
    // lists are appended to, not cleared, so earlier contents stay.
    if (animator == nullptr || state == nullptr)
    {
        return;
    }
    for (const std::string& machine : state->states)
    {
        const dca::Key value = animator->FindStateValue(dca::GetKey(machine));
        // A machine the animator has no valid state for is left out instead of being reported
        // empty.
        if (value.IsValid())
        {
            states.emplace_back(machine, dca::GetString(value));
        }
    }
    for (const std::string& name : state->variables)
    {
        float value = 0.0f;
        if (animator->FindVariable(dca::GetKey(name), value))
        {
            variables.emplace_back(name, value);
        }
    }
}

bool GameNISVisuals::HasVehiclePhysics(NIS::VisualHandle visual) const
{
    const AnimatorVisual* animator = AnimatorOf(visual);
    return animator != nullptr && animator->GetVehiclePhysics() != nullptr &&
           SimVis::IsPhysicsSettingOn();
}

void GameNISVisuals::SetVehiclePhysicsWeight(NIS::VisualHandle visual, float weight)
{
    // This test also guards the two pointers followed below. While the setting is off the weight
    // is dropped, not kept for later.
    if (HasVehiclePhysics(visual))
    {
        AnimatorOf(visual)->GetVehiclePhysics()->SetBlendWeight(weight);
    }
}

void GameNISVisuals::SetVehiclePhysicsRate(NIS::VisualHandle visual, float rate)
{
    if (HasVehiclePhysics(visual))
    {
        AnimatorOf(visual)->GetVehiclePhysics()->SetBlendRate(rate);
    }
}

void GameNISVisuals::SetCommandFunctionByteOption(std::string_view name, uint8_t option)
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
    {
        return;
    }
    // The copy into a std::string supplies the terminating null that a string_view need not have.
    // The option is set on the database's function, not on a visual, so destroying actors or
    // changing the executor does not undo it.
    if (dca::CommandFunction* function = database->FindFunction(std::string(name).c_str()))
    {
        function->SetByteOption(option);
    }
}
