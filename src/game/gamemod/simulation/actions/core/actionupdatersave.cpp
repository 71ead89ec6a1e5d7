// The saved form of an ActionUpdater, inside a chunk of its holder:
//   u32 group count, then per group: i32 handle, u32 action count (at least 1), then per
//   action:
//     u32 the saved id of the description that made it (ActionInfoRegistry), string its class
//     name (GetName, at most 63 bytes; it must be the name of what the description restores),
//     u8 1 when the world wrapped it in an IsAliveAction, saved owner and target
//     (savedtarget.h), then its own state (the description's RestoreRunning reads it).
// Composite actions write the updaters they own inside their state, nested at most
// kMaxNestedUpdaters deep.

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/core/isaliveaction.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"

namespace
{
constexpr uint32_t kMaxSavedGroups = 65536;
constexpr uint32_t kMaxSavedActionsPerGroup = 4096;
constexpr uint32_t kMaxNameLength = 63;
constexpr int32_t kMaxNestedUpdaters = 32;
// Handle, count; description id, name length, wrapped, two target lengths.
constexpr uint64_t kMinGroupBytes = 8;
constexpr uint64_t kMinActionBytes = 17;

std::atomic<uint64_t> g_leftOut{0};
thread_local int32_t t_depth = 0;

class DepthScope
{
public:
    DepthScope()
    {
        if (++t_depth > kMaxNestedUpdaters)
        {
            --t_depth;
            throw fs::Chunky::Exception("running actions nested too deep");
        }
    }
    ~DepthScope() { --t_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

// The action that carries the saved form: the wrapped one of an IsAliveAction.
const Action& SavedPart(const Action& action, bool& wrapped)
{
    const auto* wrapper = dynamic_cast<const IsAliveAction*>(&action);
    wrapped = wrapper != nullptr;
    return wrapped ? wrapper->GetWrapped() : action;
}

// Restored actions that never ran here go without touching the world.
void AbandonGroup(const ActionGroup& group)
{
    for (const std::unique_ptr<Action>& action : group.actions)
    {
        action->Abandon();
    }
}

void AbandonGroups(const std::vector<ActionGroup>& groups)
{
    for (const ActionGroup& group : groups)
    {
        AbandonGroup(group);
    }
}

bool HasSavedForm(const Action& action)
{
    bool wrapped = false;
    return SavedPart(action, wrapped).GetSavedSource() != nullptr;
}

std::unique_ptr<Action> ReadAction(fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t id = in.ReadUInt32();
    std::string name;
    in.ReadString(name, kMaxNameLength);
    const bool wrapped = in.ReadBool();
    const Target owner = ReadSavedTarget(in, "running action");
    const Target target = ReadSavedTarget(in, "running action");
    const ActionInfo* source = ActionInfoRegistry::Global().FindBySavedID(id);
    if (source == nullptr)
    {
        throw fs::Chunky::Exception("running action " + name + " of an unknown description " +
                                    std::to_string(id));
    }
    std::unique_ptr<Action> action = source->RestoreRunning(owner, target, chunky);
    if (action == nullptr || name != action->GetName())
    {
        if (action != nullptr)
        {
            action->Abandon();
        }
        throw fs::Chunky::Exception("running action " + name + ": description " +
                                    std::to_string(id) + " does not restore it");
    }
    action->SetSavedSource(source);
    if (wrapped)
    {
        return std::make_unique<IsAliveAction>(std::move(action));
    }
    return action;
}
}  // namespace

void ActionUpdater::Save(fs::Chunky& chunky) const
{
    const DepthScope depth;
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    uint32_t groups = 0;
    for (const ActionGroup& group : m_groups)
    {
        groups += std::any_of(group.actions.begin(), group.actions.end(),
                              [](const auto& action) { return HasSavedForm(*action); })
                      ? 1
                      : 0;
    }
    out.WriteUInt32(groups);
    uint64_t leftOut = 0;
    std::string names;  // of the classes left out, each once
    for (const ActionGroup& group : m_groups)
    {
        uint32_t saved = 0;
        for (const std::unique_ptr<Action>& action : group.actions)
        {
            if (HasSavedForm(*action))
            {
                ++saved;
                continue;
            }
            bool wrapped = false;
            const std::string name = SavedPart(*action, wrapped).GetName();
            if ((" " + names + ",").find(" " + name + ",") == std::string::npos)
            {
                names += (names.empty() ? "" : ", ") + name;
            }
        }
        leftOut += group.actions.size() - saved;
        if (saved == 0)
        {
            continue;
        }
        out.WriteInt32(group.handle);
        out.WriteUInt32(saved);
        for (const std::unique_ptr<Action>& action : group.actions)
        {
            bool wrapped = false;
            const Action& part = SavedPart(*action, wrapped);
            if (part.GetSavedSource() == nullptr)
            {
                continue;
            }
            out.WriteUInt32(part.GetSavedSource()->GetSavedID());
            out.WriteString(part.GetName());
            out.WriteBool(wrapped);
            WriteSavedTarget(out, part.GetOwner());
            WriteSavedTarget(out, part.GetTarget());
            part.SaveState(chunky);
        }
    }
    if (leftOut != 0)
    {
        g_leftOut.fetch_add(leftOut, std::memory_order_relaxed);
        dbTracef("GAME -- Saved game: %u running actions without a saved form left out (%s)",
                 static_cast<unsigned>(leftOut), names.c_str());
    }
}

void ActionUpdater::Load(fs::Chunky& chunky)
{
    const DepthScope depth;
    const uint32_t groupCount = chunky.ReadCount(kMinGroupBytes, "running action groups");
    if (groupCount > kMaxSavedGroups)
    {
        throw fs::Chunky::Exception("too many running action groups");
    }
    // What was read goes without touching the world when a later part is damaged.
    struct ReadGroups
    {
        std::vector<ActionGroup> groups;
        ActionGroup reading;
        ~ReadGroups()
        {
            AbandonGroups(groups);
            AbandonGroup(reading);
        }
    } read;
    std::vector<ActionGroup>& groups = read.groups;
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        ActionGroup& group = read.reading;
        group = ActionGroup();
        group.handle = chunky.GetAdapter().ReadInt32();
        // Handles come from a counter that starts at 0, one for each group.
        if (group.handle < 0 ||
            std::any_of(groups.begin(), groups.end(),
                        [&](const ActionGroup& other) { return other.handle == group.handle; }))
        {
            throw fs::Chunky::Exception("a running action group of handle " +
                                        std::to_string(group.handle) +
                                        " that is negative or taken");
        }
        const uint32_t count = chunky.ReadCount(kMinActionBytes, "running actions");
        if (count == 0 || count > kMaxSavedActionsPerGroup)
        {
            throw fs::Chunky::Exception("a running action group of " + std::to_string(count) +
                                        " actions");
        }
        for (uint32_t a = 0; a < count; ++a)
        {
            group.actions.push_back(ReadAction(chunky));
        }
        groups.push_back(std::move(group));
        group = ActionGroup();
    }
    Clear();
    m_groups = std::move(groups);
    groups.clear();
}

void ActionUpdater::TakeGroupsFrom(ActionUpdater& other)
{
    Clear();
    m_groups = std::move(other.m_groups);
    other.m_groups.clear();
}

void ActionUpdater::DropWithoutStopping()
{
    AbandonGroups(m_groups);
    m_groups.clear();
}

uint64_t ActionUpdater::GetLeftOutCount()
{
    return g_leftOut.load(std::memory_order_relaxed);
}
