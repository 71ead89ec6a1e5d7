#pragma once

// The actor executor brings a cinematic's actors to life. A created actor (its stream names
// an animator blueprint) is a visual made for the cinematic alone; a designated actor (no
// blueprint, a designation naming an entity of the match) borrows the visual of the entity
// it finds and moves it as a visual only. Either way the actor follows the stream's
// transform track, its visibility, animation-command, extra (vehicle physics, animated
// bounding volume) and custom-animation tracks, and its animation runs on the cinematic's
// clock. At the end, actors marked to remain are recorded and handed with the cinematic's
// remain squads to the game, which answers the visuals it took over.
//
// Visuals are reached through `VisualServices`, the match through `ActorWorld` (both may be
// null: then nothing is created or looked up, and nothing snaps to terrain). An actor
// without a transform track is made at the identity transform and never moved.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/util/dictionary.h"
#include "game/nis/animationcommand.h"
#include "game/nis/executors/streamexecutor.h"
#include "game/nis/visualservices.h"

namespace NIS
{
class ActorInstance;
class ActorStreamInfo;
class ActorWorld;
class EventAnimCmd;
class Player;

// What a remaining actor leaves the game. Texts hold at most kMaxText characters.
struct ActorRemainRecord
{
    static constexpr size_t kMaxText = 127;

    std::string name;  // the stream's
    VisualHandle visual = kNoVisual;
    Math::Matrix43f transform;  // at the end time
    std::string blueprint;
    std::string ebpName;
    std::string squadName;
    std::string entityGroup;
    int32_t playerIndex = 0;
    int32_t element = -1;
    bool squadLeader = false;
    bool elementLeader = false;
    AnimatorStateList states;
    AnimatorVariableList variables;
};

class ActorExecutor final : public StreamExecutor, public RemainHandler
{
public:
    // Vehicle physics blends over this long during playback.
    static constexpr float kVehicleBlendSeconds = 0.2f;

    ActorExecutor(VisualServices* visuals, Player& player, ActorWorld* world);

    void InitInstance(StreamInstance& instance) override;
    void Reset() override;
    void UpdateTransform(float time, StreamInstance& instance, bool flag) override;
    void SetTime(float time, StreamInstance& instance) override;
    void Update(const UpdateInfo& info, StreamInstance& instance) override;
    void StartAtEndProcess() override;
    void DoAtEnd(float time, StreamInstance& instance) override;
    void SkipToEnd(float from, float to, StreamInstance& instance) override;
    void HandleRemain(const std::vector<RemainSquadEntry>& squads,
                      RemainInterface* remain) override;

    const std::vector<ActorRemainRecord>& GetRemainList() const { return remainList_; }
    AnimationCommandSender& GetCommandSender() { return commandSender_; }

private:
    // The stream's transform at `time` (snapped to the terrain when asked); false without a
    // transform track.
    bool EvaluateTransform(const ActorInstance& instance, float time, bool snap,
                           Math::Matrix43f& out) const;
    // Gives the instance its visual when it has none: a new one for a created actor, the
    // designated entity's for a designated one. False when it still has none.
    bool EnsureVisual(ActorInstance& instance, const Math::Matrix43f& transform);
    // A seek (interpolate true, no blending) or a skip (interpolate false, blending).
    void Replay(float from, float to, ActorInstance& instance, bool interpolate, bool blend);
    // The window's commands on a frame grid of `rate`; SetVariable keys then glide towards
    // the next key of their variable.
    void FireAnimationCommands(const ActorInstance& instance, float rate, float from, float to);
    // `restart`: the instance's cursor starts over (a seek or skip), else it is kept.
    void ApplyVisibility(ActorInstance& instance, float rate, float from, float to, bool restart);
    void ApplyExtras(ActorInstance& instance, float rate, float from, float to, bool restart,
                     bool blend);
    void ApplyCustomAnimations(ActorInstance& instance, float rate, float from, float to,
                               bool restart);
    void ReleaseCustomAnimationMode(ActorInstance& instance);

    VisualServices* visuals_;
    Player& player_;
    ActorWorld* world_;
    AnimationCommandSender commandSender_;
    std::vector<ActorRemainRecord> remainList_;
    // The latest SetVariable event of each variable met in a walk.
    std::vector<std::pair<dca::Key, const EventAnimCmd*>> remembered_;
    Dictionary::Key vehiclePhysicsKey_;
    Dictionary::Key animatedBvKey_;
    Dictionary::Key trueKey_;
    Dictionary::Key falseKey_;
    // Custom animations are not played (their start is not defined); traced once per
    // cinematic.
    bool customAnimationTraced_ = false;
};

// Registers the actor executor with the player and gives the player its remain handler.
ActorExecutor& RegisterActorExecutor(Player& player, VisualServices* visuals, ActorWorld* world);
}  // namespace NIS
