#include "game/nis/executors/actorexecutor.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "game/nis/actorworld.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/controller.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/stream.h"
#include "game/nis/streams/kindstreams.h"

namespace NIS
{
namespace
{
constexpr uint32_t kAnimationSlot = 1;
constexpr uint32_t kVisibilitySlot = 2;
constexpr uint32_t kExtraSlot = 3;
constexpr uint32_t kCustomAnimationSlot = 4;

// The actor kind's key belongs to ActorInstance, ActorStream and ActorStreamInfo alone, so
// the casts below are checked by it (they run for every actor on every frame).
Dictionary::Key ActorKey()
{
    static const Dictionary::Key key = StreamKindKey(StreamKind::Actor);
    return key;
}

ActorInstance* AsActor(StreamInstance& instance)
{
    if (instance.GetType() != ActorKey())
    {
        return nullptr;
    }
    return static_cast<ActorInstance*>(&instance);
}

const ActorStreamInfo* InfoOf(const ActorInstance& instance)
{
    const Stream* stream = instance.GetStream();
    const StreamInfo* info = stream != nullptr ? stream->GetInfo() : nullptr;
    if (info == nullptr || info->GetType() != ActorKey())
    {
        return nullptr;
    }
    return static_cast<const ActorStreamInfo*>(info);
}

const Channel* ChannelOf(const ActorInstance& instance, uint32_t slot)
{
    const ActorStreamInfo* info = InfoOf(instance);
    const Controller* controller = info != nullptr ? info->GetController(slot) : nullptr;
    return controller != nullptr ? controller->GetChannel() : nullptr;
}

std::string Cut(const std::string& text)
{
    return text.substr(0, std::min(text.size(), ActorRemainRecord::kMaxText));
}

// The events of the window: with the cursor restarted (a seek or skip) or kept (a step).
bool FindWindow(const Channel& channel, float rate, float from, float to, bool restart,
                int32_t& cursor, int32_t& first, int32_t& last)
{
    return restart ? FindRestartedEvents(channel, rate, from, to, cursor, first, last)
                   : FindEventsInWindow(channel, rate, from, to, cursor, first, last);
}

// Sets the replay option of the command functions for as long as it lives, also when an
// exception passes.
class ReplayScope
{
public:
    explicit ReplayScope(VisualServices& visuals) : visuals_(visuals) { Set(1); }
    ~ReplayScope() { Set(0); }
    ReplayScope(const ReplayScope&) = delete;
    ReplayScope& operator=(const ReplayScope&) = delete;

private:
    void Set(uint8_t option)
    {
        for (const char* name : VisualServices::kReplayCommandFunctions)
        {
            visuals_.SetCommandFunctionByteOption(name, option);
        }
    }
    VisualServices& visuals_;
};
}  // namespace

ActorExecutor::ActorExecutor(VisualServices* visuals, Player& player, ActorWorld* world)
    : visuals_(visuals),
      player_(player),
      world_(world),
      commandSender_(visuals),
      vehiclePhysicsKey_(NISDictionary().GetKey("vehiclephysics")),
      animatedBvKey_(NISDictionary().GetKey("animatedbv")),
      trueKey_(NISDictionary().GetKey("true")),
      falseKey_(NISDictionary().GetKey("false"))
{
    commandSender_.SetTargetResolver(
        [this](int32_t target)
        {
            StreamInstance* found = player_.FindInstance(static_cast<uint32_t>(target));
            const ActorInstance* actor = found != nullptr ? AsActor(*found) : nullptr;
            return actor != nullptr ? actor->visual : kNoVisual;
        });
    remainList_.reserve(8);
    remembered_.reserve(40);
}

bool ActorExecutor::EvaluateTransform(const ActorInstance& instance, float time, bool snap,
                                      Math::Matrix43f& out) const
{
    const Stream* stream = instance.GetStream();
    const TransformController* transform =
        stream != nullptr ? stream->GetTransformController() : nullptr;
    if (transform == nullptr)
    {
        return false;
    }
    transform->Evaluate(time, out);
    const ActorStreamInfo* info = InfoOf(instance);
    float height = 0.0f;
    if (snap && info != nullptr && info->snap && world_ != nullptr &&
        world_->QueryTerrainHeight(out.m[3][0], out.m[3][2], height))
    {
        out.m[3][1] = height;
    }
    return true;
}

bool ActorExecutor::EnsureVisual(ActorInstance& instance, const Math::Matrix43f& transform)
{
    if (instance.visual != kNoVisual)
    {
        return true;
    }
    const ActorStreamInfo* info = InfoOf(instance);
    if (visuals_ == nullptr || info == nullptr)
    {
        return false;
    }
    if (!info->blueprintName.empty())
    {
        const VisualHandle visual = visuals_->VisualCreate(info->blueprintName, 0, transform);
        if (visual == kNoVisual)
        {
            return false;
        }
        visuals_->SetUpdater(visual, &player_.GetFrameSync());
        visuals_->SetVisible(visual, true);
        visuals_->SetTeamPlayer(visual, info->designation.playerIndex);
        visuals_->SetTransform(visual, transform, false, 1.0f);
        visuals_->PreFirstSimulate(visual, player_.GetFrameRate());
        instance.visual = visual;
        instance.visuals = visuals_;
        instance.designated = false;
        return true;
    }
    if (!DesignatesEntity(info->designation) || world_ == nullptr)
    {
        return false;
    }
    const uint32_t entity = FindDesignatedEntity(info->designation, *world_);
    const VisualHandle visual = entity != 0 ? world_->GetEntityVisual(entity) : kNoVisual;
    if (visual == kNoVisual)
    {
        if (!instance.nothingFound)
        {
            dbInternal::TimeStampedTracef("NIS -- actor '%s' designates no entity of the match",
                                          info->name.c_str());
            instance.nothingFound = true;
        }
        return false;
    }
    visuals_->SetUpdater(visual, &player_.GetFrameSync());
    visuals_->SetTransform(visual, transform, false, 1.0f);
    instance.visual = visual;
    instance.visuals = visuals_;
    instance.designated = true;
    return true;
}

void ActorExecutor::InitInstance(StreamInstance& base)
{
    ActorInstance* instance = AsActor(base);
    if (instance == nullptr)
    {
        return;
    }
    instance->cursors = {-1, -1, -1};
    Math::Matrix43f transform;
    EvaluateTransform(*instance, 0.0f, true, transform);
    EnsureVisual(*instance, transform);
}

void ActorExecutor::Reset()
{
    customAnimationTraced_ = false;
}

void ActorExecutor::UpdateTransform(float time, StreamInstance& base, bool flag)
{
    ActorInstance* instance = AsActor(base);
    Math::Matrix43f transform;
    if (instance == nullptr || instance->visual == kNoVisual ||
        !EvaluateTransform(*instance, time, true, transform))
    {
        return;
    }
    visuals_->SetTransform(instance->visual, transform, !flag, 1.0f);
}

void ActorExecutor::SetTime(float time, StreamInstance& base)
{
    if (ActorInstance* instance = AsActor(base))
    {
        Replay(-1.0f, time, *instance, true, false);
    }
}

void ActorExecutor::SkipToEnd(float from, float to, StreamInstance& base)
{
    if (ActorInstance* instance = AsActor(base))
    {
        Replay(from, to, *instance, false, true);
    }
}

void ActorExecutor::Replay(float from, float to, ActorInstance& instance, bool interpolate,
                           bool blend)
{
    instance.cursors = {-1, -1, -1};
    Math::Matrix43f transform;
    const bool evaluated = EvaluateTransform(instance, to, true, transform);
    if (!EnsureVisual(instance, transform))
    {
        return;
    }
    if (evaluated)
    {
        visuals_->SetTransform(instance.visual, transform, interpolate, 1.0f);
    }
    {
        // The replayed commands start no one-shot sound or effect.
        const ReplayScope replay(*visuals_);
        FireAnimationCommands(instance, player_.GetFrameRate(), from, to);
    }
    const float rate = player_.GetFrameRate();
    ApplyVisibility(instance, rate, from, to, true);
    ApplyExtras(instance, rate, from, to, true, blend);
    ApplyCustomAnimations(instance, rate, from, to, true);
}

void ActorExecutor::Update(const UpdateInfo& info, StreamInstance& base)
{
    ActorInstance* instance = AsActor(base);
    if (instance == nullptr || !info.newFrame)
    {
        return;
    }
    Math::Matrix43f transform;
    const bool evaluated = EvaluateTransform(*instance, info.frameTime, true, transform);
    if (!EnsureVisual(*instance, transform))
    {
        return;
    }
    if (evaluated)
    {
        visuals_->SetTransform(instance->visual, transform, true, 1.0f);
    }
    const float from = info.previousFrameTime;
    const float to = info.frameTime;
    FireAnimationCommands(*instance, info.frameRate, from, to);
    ApplyVisibility(*instance, info.frameRate, from, to, false);
    ApplyExtras(*instance, info.frameRate, from, to, false, true);
    ApplyCustomAnimations(*instance, info.frameRate, from, to, false);
}

void ActorExecutor::FireAnimationCommands(const ActorInstance& instance, float rate, float from,
                                          float to)
{
    const Channel* channel = ChannelOf(instance, kAnimationSlot);
    if (channel == nullptr)
    {
        return;
    }
    remembered_.clear();
    size_t stop = channel->GetKeyCount();
    for (size_t i = 0; i < channel->GetKeyCount(); ++i)
    {
        const auto* event = dynamic_cast<const EventAnimCmd*>(&channel->KeyAt(i));
        const AnimationCommand* command = event != nullptr ? event->GetCommand() : nullptr;
        if (command == nullptr)
        {
            continue;
        }
        const float snapped = SnapToFrame(event->GetTime(), rate);
        if (snapped > to)
        {
            stop = i;
            break;
        }
        if (command->kind == kAnimSetVariable)
        {
            auto it = std::find_if(remembered_.begin(), remembered_.end(),
                                   [&](const auto& entry) { return entry.first == command->name; });
            if (it == remembered_.end())
            {
                remembered_.emplace_back(command->name, event);
            }
            else
            {
                it->second = event;
            }
        }
        if (snapped > from)
        {
            commandSender_.Apply(command, instance.visual);
        }
    }
    // Variables glide between consecutive keys of the same variable.
    for (const auto& [key, earlier] : remembered_)
    {
        for (size_t i = stop; i < channel->GetKeyCount(); ++i)
        {
            const auto* event = dynamic_cast<const EventAnimCmd*>(&channel->KeyAt(i));
            const AnimationCommand* next = event != nullptr ? event->GetCommand() : nullptr;
            if (next == nullptr || next->kind != kAnimSetVariable || next->name != key)
            {
                continue;
            }
            const float t0 = earlier->GetTime();
            const float t1 = event->GetTime();
            if (t1 > t0)
            {
                const float alpha = std::clamp((to - t0) / (t1 - t0), 0.0f, 1.0f);
                const float value =
                    (1.0f - alpha) * earlier->GetCommand()->value + alpha * next->value;
                visuals_->SetVariable(instance.visual, key, value, true);
            }
            break;
        }
    }
}

void ActorExecutor::ApplyVisibility(ActorInstance& instance, float rate, float from, float to,
                                    bool restart)
{
    const Channel* channel = ChannelOf(instance, kVisibilitySlot);
    int32_t first = -1;
    int32_t last = -1;
    if (channel == nullptr ||
        !FindWindow(*channel, rate, from, to, restart,
                    instance.cursors[ActorInstance::kVisibilityCursor], first, last))
    {
        return;
    }
    for (int32_t i = last; i >= first; --i)
    {
        if (const auto* event = dynamic_cast<const EventBool*>(&channel->KeyAt(i)))
        {
            visuals_->SetVisible(instance.visual, event->value);
            return;
        }
    }
}

void ActorExecutor::ApplyExtras(ActorInstance& instance, float rate, float from, float to,
                                bool restart, bool blend)
{
    const Channel* channel = ChannelOf(instance, kExtraSlot);
    int32_t first = -1;
    int32_t last = -1;
    if (channel == nullptr || !visuals_->IsAnimatorVisual(instance.visual) ||
        !FindWindow(*channel, rate, from, to, restart,
                    instance.cursors[ActorInstance::kExtraCursor], first, last))
    {
        return;
    }
    for (int32_t i = first; i <= last; ++i)
    {
        const auto* event = dynamic_cast<const EventKeyValue*>(&channel->KeyAt(i));
        if (event == nullptr)
        {
            continue;
        }
        if (event->key == vehiclePhysicsKey_)
        {
            const bool on = event->value != falseKey_;
            if (!visuals_->HasVehiclePhysics(instance.visual))
            {
                continue;
            }
            if (blend)
            {
                const float rate = 1.0f / kVehicleBlendSeconds;
                visuals_->SetVehiclePhysicsRate(instance.visual, on ? rate : -rate);
            }
            else
            {
                visuals_->SetVehiclePhysicsRate(instance.visual, 0.0f);
                visuals_->SetVehiclePhysicsWeight(instance.visual, on ? 1.0f : 0.0f);
            }
        }
        else if (event->key == animatedBvKey_)
        {
            visuals_->SetAnimatedBoundingVolume(instance.visual, event->value == trueKey_);
        }
    }
}

void ActorExecutor::ApplyCustomAnimations(ActorInstance& instance, float rate, float from, float to,
                                          bool restart)
{
    const Channel* channel = ChannelOf(instance, kCustomAnimationSlot);
    int32_t first = -1;
    int32_t last = -1;
    if (channel == nullptr || !visuals_->IsAnimatorVisual(instance.visual) ||
        !FindWindow(*channel, rate, from, to, restart,
                    instance.cursors[ActorInstance::kCustomAnimationCursor], first, last))
    {
        return;
    }
    if (!instance.customAnimationMode)
    {
        visuals_->SetAnimatedBoundingVolume(instance.visual, true);
        visuals_->AddFrameUpdate(instance.visual);
        visuals_->SetCustomAnimationValue(instance.visual, 1.0f);
        instance.customAnimationMode = true;
    }
    // The mode is on for the animation, but nothing starts one on the visual's playlist.
    if (!customAnimationTraced_)
    {
        const ActorStreamInfo* info = InfoOf(instance);
        dbInternal::TimeStampedTracef(
            "NIS -- actor '%s': custom animation events are not played, ignored",
            info != nullptr ? info->name.c_str() : "");
        customAnimationTraced_ = true;
    }
}

void ActorExecutor::ReleaseCustomAnimationMode(ActorInstance& instance)
{
    if (!visuals_->IsAnimatorVisual(instance.visual))
    {
        return;
    }
    visuals_->SetAnimatedBoundingVolume(instance.visual, false);
    visuals_->RemoveFrameUpdate(instance.visual);
    visuals_->SetCustomAnimationValue(instance.visual, -1.0f);
    instance.customAnimationMode = false;
}

void ActorExecutor::StartAtEndProcess()
{
    remainList_.clear();
}

void ActorExecutor::DoAtEnd(float time, StreamInstance& base)
{
    ActorInstance* instance = AsActor(base);
    if (instance == nullptr || instance->visual == kNoVisual || visuals_ == nullptr)
    {
        return;
    }
    const ActorStreamInfo* info = InfoOf(*instance);
    Math::Matrix43f transform;
    if (info != nullptr && info->remain && EvaluateTransform(*instance, time, false, transform))
    {
        ActorRemainRecord record;
        record.name = Cut(info->name);
        record.visual = instance->visual;
        record.transform = transform;
        record.blueprint = Cut(info->blueprintName);
        record.ebpName = Cut(info->designation.ebpName);
        record.squadName = Cut(info->designation.squadName);
        record.entityGroup = Cut(info->designation.entityGroup);
        record.playerIndex = info->designation.playerIndex;
        record.element = info->designation.element;
        record.squadLeader = info->designation.squadLeader;
        record.elementLeader = info->designation.elementLeader;
        if (visuals_->IsAnimatorVisual(instance->visual))
        {
            visuals_->GetAnimatorState(instance->visual, record.states, record.variables);
        }
        remainList_.push_back(std::move(record));
    }
    ReleaseCustomAnimationMode(*instance);
}

void ActorExecutor::HandleRemain(const std::vector<RemainSquadEntry>& squads,
                                 RemainInterface* remain)
{
    if (remain == nullptr || remainList_.empty())
    {
        return;
    }
    const std::vector<ActorRemainRecord> records = remainList_;
    std::vector<RemainSquadEntry> extras;
    for (const RemainSquadEntry& entry : squads)
    {
        const std::string name = Cut(entry.squadName);
        const bool remaining = std::any_of(records.begin(), records.end(),
                                           [&](const ActorRemainRecord& record)
                                           { return base::EqualsNoCase(record.squadName, name); });
        if (!remaining)
        {
            extras.push_back(
                {name, Cut(entry.blueprintName), Cut(entry.groupName), entry.playerIndex});
        }
    }
    std::vector<uint32_t> taken;
    remain->RemainAtEnd(records, extras, taken);

    std::vector<StreamInstance*> instances;
    player_.GetInstances(StreamKindKey(StreamKind::Actor), instances);
    for (StreamInstance* base : instances)
    {
        ActorInstance* instance = AsActor(*base);
        if (instance != nullptr && instance->visual != kNoVisual &&
            std::find(taken.begin(), taken.end(), instance->visual) != taken.end())
        {
            instance->visual = kNoVisual;
        }
    }
    remainList_.clear();
}

ActorExecutor& RegisterActorExecutor(Player& player, VisualServices* visuals, ActorWorld* world)
{
    auto executor = std::make_unique<ActorExecutor>(visuals, player, world);
    ActorExecutor& registered = *executor;
    player.RegisterExecutor(StreamKindKey(StreamKind::Actor), std::move(executor));
    player.SetRemainHandler(&registered);
    return registered;
}
}  // namespace NIS
