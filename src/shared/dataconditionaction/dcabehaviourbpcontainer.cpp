/*
 * Loads and saves behaviours, each a condition with the names of an enter and an exit action, and
 * plays those actions as the conditions change. A behaviour's position in the list is its
 * identity: the same index selects its condition, its event-driven flag and the owner tag on what
 * it starts. OnConditionChanged does the work in both directions, and RestartBehaviours and
 * StopBehaviours call it directly for the conditions that hold at that moment. Action names are
 * resolved by the ActionContainer at each start.
 */
#include "shared/dataconditionaction/dcabehaviourbpcontainer.h"

#include <atomic>
#include <string>
#include <utility>

#include "engine/debug/fatal.h"
#include "engine/filesystem/chunky.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"
#include "shared/dataconditionaction/dcachunkread.h"
#include "shared/dataconditionaction/dcacontext.h"

namespace dca
{
namespace
{
constexpr fs::ChunkId kContainerChunk("BBPC");
constexpr uint32_t kContainerVersion = 1;
constexpr fs::ChunkId kBehaviourChunk("BVBP");
constexpr uint32_t kBehaviourVersion = 2;
constexpr fs::ChunkId kBehaviourDataChunk("BBPD");
constexpr uint32_t kBehaviourDataVersion = 2;

std::atomic<uint64_t> g_started{0};

// Accepts 1 up to `newest`: with a newest of 2, versions 1 and 2 pass while 0 and 3 throw.
void CheckVersion(const fs::Chunky::ChunkHeader& header, uint32_t newest, const char* what)
{
    if (header.GetVersion() < 1 || header.GetVersion() > newest)
    {
        throw fs::Chunky::Exception(std::string(what) + " of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
}

// Version 1 (our earlier layout) and 2 hold the same fields: the condition, then the enter and
// exit actions and the sound-on-restart byte.
BehaviourBP ReadBehaviour(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader header =
        chunky.ReadFolderChunk(kBehaviourChunk, kBehaviourVersion);
    CheckVersion(header, kBehaviourVersion, "behaviour");
    if (header.GetName().size() >= detail::kMaxNameBytes)
    {
        throw fs::Chunky::Exception("behaviour: a name of 256 bytes or more");
    }
    BehaviourBP behaviour;
    behaviour.name = header.GetName();
    // The condition must be read before the actions chunk, the order in which
    // WriteBehaviourBPContainer lays them down.
    ReadConditionBlueprint(chunky, behaviour.condition);
    CheckVersion(chunky.ReadDataChunk(kBehaviourDataChunk, kBehaviourDataVersion),
                 kBehaviourDataVersion, "behaviour actions");
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    behaviour.enterAction = detail::ReadBoundedName(in, "behaviour");
    behaviour.exitAction = detail::ReadBoundedName(in, "behaviour");
    // Any byte other than zero counts as true; the writer stores 1 or 0.
    behaviour.soundOnRestart = in.ReadUInt8() != 0;
    // Two chunks are open at this point, so the first pop closes the actions data and the second
    // the behaviour folder.
    chunky.PopChunk();
    chunky.PopChunk();
    return behaviour;
}

void ReadContainer(fs::Chunky& chunky, BehaviourBPContainer& read)
{
    CheckVersion(chunky.ReadFolderChunk(kContainerChunk, kContainerVersion), kContainerVersion,
                 "behaviour container");
    fs::Chunky::ChunkHeader next;
    while (chunky.PeekNextChunk(next))
    {
        // A chunk of another kind is stepped over, so the loop moves on and the behaviours around
        // it still load.
        if (next.GetId() == kBehaviourChunk && next.IsFolder())
        {
            read.Add(ReadBehaviour(chunky));
        }
        else
        {
            chunky.SkipNextChunk();
        }
    }
    chunky.PopChunk();
}
}  // namespace

void BehaviourBPContainer::Add(const BehaviourBP& behaviour)
{
    // The size before the push is the index the behaviour is about to get, so the condition
    // carries the same number: 0 for the first, 1 for the second. Pushing first would shift each
    // condition to the behaviour after its own.
    conditions.AddCondition(static_cast<int32_t>(behaviours.size()), behaviour.condition);
    behaviours.push_back(behaviour);
}

bool ReadBehaviourBPContainer(fs::Chunky& chunky, BehaviourBPContainer& out)
{
    // Starts from a copy of `out`, so the behaviours read are appended: with two already held and
    // three in the chunk, the new ones get indices 2 to 4. On refusal the copy is dropped and
    // `out` stays as it was.
    BehaviourBPContainer read = out;
    if (!detail::ReadOrRefuse(chunky, [&] { ReadContainer(chunky, read); }))
    {
        return false;
    }
    out = std::move(read);
    return true;
}

void WriteBehaviourBPContainer(fs::Chunky& chunky, const BehaviourBPContainer& behaviours)
{
    chunky.WriteFolderChunk(kContainerChunk, kContainerVersion);
    for (const BehaviourBP& behaviour : behaviours.behaviours)
    {
        chunky.WriteFolderChunkName(kBehaviourChunk, kBehaviourVersion, behaviour.name);
        WriteConditionBP(chunky, behaviour.condition);
        chunky.WriteDataChunk(kBehaviourDataChunk, kBehaviourDataVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        // Enter, exit, then the sound byte: ReadBehaviour takes them back in this order, with
        // nothing in the data to tell them apart.
        out.WriteString(GetString(behaviour.enterAction));
        out.WriteString(GetString(behaviour.exitAction));
        out.WriteUInt8(behaviour.soundOnRestart ? 1 : 0);
        chunky.PopChunk();
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

BehaviourContainer::BehaviourContainer(Data& data, const BehaviourBPContainer& behaviours,
                                       const ActionContainer& actions)
    : ConditionCollection(behaviours.conditions),
      m_behaviours(behaviours),
      m_dataInstance(data),
      m_actions(actions)
{
    // One flag per behaviour, in list order, worked out once here because OnConditionChanged looks
    // it up by index at each start.
    m_eventDriven.reserve(behaviours.behaviours.size());
    for (const BehaviourBP& behaviour : behaviours.behaviours)
    {
        m_eventDriven.push_back(IsEventDriven(behaviour.condition));
    }
}

BehaviourContainer::~BehaviourContainer() = default;

const BehaviourBP& BehaviourContainer::GetBehaviour(int32_t index) const
{
    const size_t count = m_behaviours.behaviours.size();
    if (index < 0 || static_cast<size_t>(index) >= count)
    {
        dbFatalf("Invalid index [%d] for range [%d].", index, static_cast<int32_t>(count));
    }
    return m_behaviours.behaviours[static_cast<size_t>(index)];
}

void BehaviourContainer::OnConditionChanged(Context* context, Data& data, int32_t index,
                                            bool becameTrue)
{
    if (context == nullptr || index < 0 ||
        static_cast<size_t>(index) >= m_behaviours.behaviours.size())
    {
        return;
    }
    const BehaviourBP& behaviour = m_behaviours.behaviours[static_cast<size_t>(index)];
    // Each behaviour has a tag of its own, so stopping by tag ends what its enter action started
    // and leaves the other behaviours' actions running.
    const int32_t tag = Context::kBehaviourTagBase + index;
    if (!becameTrue)
    {
        // The stop comes before the exit action starts, so it cannot cut that action off. The exit
        // action runs under the context's current settings, as the stamping below is for enter
        // actions only.
        context->StopActionsByOwner(tag);
        m_actions.StartAction(behaviour.exitAction, *context, &data, 0.0f);
        return;
    }
    // Counts changes to true, restarts included, whether or not an enter action is found. Relaxed
    // order is enough for a plain tally that guards no other data.
    g_started.fetch_add(1, std::memory_order_relaxed);
    // The settings stamped on what the enter action starts; restored afterwards, so that an
    // enter action started from inside another action's command leaves that action's own.
    const int32_t ownerTag = context->GetOwnerTag();
    const bool audible = context->IsAudible();
    const bool sustained = context->IsSustained();
    const Math::Matrix43f* transform = context->GetActionTransform();
    context->SetOwnerTag(tag);
    // A real change to true is always audible; during RestartBehaviours the behaviour's own
    // soundOnRestart decides.
    context->SetAudible(m_restarting ? behaviour.soundOnRestart : true);
    context->SetActionTransform(nullptr);
    // Event-driven conditions start their actions as not sustained, the others as sustained.
    context->SetSustained(!m_eventDriven[static_cast<size_t>(index)]);
    m_actions.StartAction(behaviour.enterAction, *context, &m_dataInstance, 0.0f);
    context->SetActionTransform(transform);
    context->SetOwnerTag(ownerTag);
    context->SetSustained(sustained);
    context->SetAudible(audible);
}

// Starts the enter action of each behaviour whose condition holds now, without asking whether it
// held before. Behaviours with an empty condition are passed over.
void BehaviourContainer::RestartBehaviours(Context& context)
{
    // Read by OnConditionChanged to choose the audible setting. It must be reset after the loop,
    // or later ordinary changes would be treated as restarts.
    m_restarting = true;
    for (size_t i = 0; i < m_behaviours.behaviours.size(); ++i)
    {
        const ConditionBP& condition = m_behaviours.behaviours[i].condition;
        if (!condition.empty() && EvaluateCondition(m_dataInstance, condition, GetRandom()))
        {
            OnConditionChanged(&context, m_dataInstance, static_cast<int32_t>(i), true);
        }
    }
    m_restarting = false;
}

// Treats each condition that holds now as if it had just turned false: the behaviour's actions are
// stopped and its exit action starts. Behaviours whose condition does not hold get no exit action.
void BehaviourContainer::StopBehaviours(Context& context)
{
    for (size_t i = 0; i < m_behaviours.behaviours.size(); ++i)
    {
        const ConditionBP& condition = m_behaviours.behaviours[i].condition;
        if (!condition.empty() && EvaluateCondition(m_dataInstance, condition, GetRandom()))
        {
            OnConditionChanged(&context, m_dataInstance, static_cast<int32_t>(i), false);
        }
    }
}

// The tally is shared by all containers in the process, and nothing here resets it.
uint64_t BehaviourContainer::GetStartedCount()
{
    return g_started.load(std::memory_order_relaxed);
}
}  // namespace dca
