#include "game/gamemod/simulation/actions/triggerdcaaction.h"

#include <atomic>

#include "engine/corvane/entity/entity.h"
#include "engine/debug/content.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/basis.h"
#include "game/gamemod/simulation/actions/triggerdcaactioninfo.h"
#include "game/gamemod/simulation/actions/triggerdcaactiononexecuter.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/animator/terrainactionposter.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"

namespace
{
std::atomic<uint64_t> g_terrainStarts{0};
// A trigger starts one action per target entity: more is damaged data.
constexpr uint32_t kMaxSavedRecords = 4096;

// Orientation rows from a direction; false for one too short to turn by.
bool OrientFrom(const Math::Vector3f& direction, Math::Matrix43f& out)
{
    if (direction.x * direction.x + direction.y * direction.y + direction.z * direction.z <= 1e-6f)
    {
        return false;
    }
    Math::BasisFromForwardAxis(direction, out);
    return true;
}

bool HasPosition(Target::Kind kind)
{
    return kind != Target::TK_None && kind != Target::TK_Direction && kind != Target::TK_Player;
}
}  // namespace

TriggerDcaAction::TriggerDcaAction(const Target& owner, const Target& target,
                                   const TriggerDcaActionInfo& info,
                                   const ActionExecuteContext& context, bool onExecuter)
    : Action(owner, target),
      m_duration(info.durationTicks),
      m_context(context),
      m_alignment(info.alignment),
      m_key(info.action)
{
    SetSavedSource(&info);
    if (onExecuter)
    {
        m_active = true;
        return;
    }
    if (target.GetKind() == Target::TK_Entity)
    {
        m_entity = ConstEntityPointer(target.GetEntity());
    }
    if (info.terrainOnly)
    {
        MutableTarget().SetPosition(target.GetPosition());
    }
    m_active = m_key != dca::Key::INVALID;
}

std::unique_ptr<TriggerDcaAction> TriggerDcaAction::Restore(const Target& owner,
                                                            const Target& target,
                                                            const TriggerDcaActionInfo& info,
                                                            fs::Chunky& chunky, bool onExecuter)
{
    std::unique_ptr<TriggerDcaAction> action;
    if (onExecuter)
    {
        action = std::make_unique<TriggerDcaActionOnExecuter>(owner, target, info,
                                                              ActionExecuteContext());
    }
    else
    {
        action =
            std::make_unique<TriggerDcaAction>(owner, target, info, ActionExecuteContext(), false);
    }
    action->ReadState(chunky);
    return action;
}

void TriggerDcaAction::SaveState(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_counter);
    out.WriteBool(m_active);
    out.WriteUInt32(m_entity.GetID());
    m_context.Save(chunky);
    out.WriteUInt32(static_cast<uint32_t>(m_records.size()));
    for (const Record& record : m_records)
    {
        out.WriteUInt32(record.entity.GetID());
        out.WriteUInt32(record.id);
    }
}

void TriggerDcaAction::ReadState(fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    m_counter = in.ReadInt32();
    if (m_counter < 0)
    {
        throw fs::Chunky::Exception("TriggerDcaAction: a negative counter");
    }
    m_active = in.ReadBool();
    m_entity = ConstEntityPointer::FromSavedID(in.ReadUInt32());
    m_context = ActionExecuteContext::ReadSaved(chunky);
    const uint32_t count = ReadSavedCount(chunky, 8, kMaxSavedRecords, "TriggerDcaAction records");
    m_records.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        Record record;
        record.entity = ConstEntityPointer::FromSavedID(in.ReadUInt32());
        record.id = in.ReadUInt32();
        m_records.push_back(record);
    }
}

const Entity* TriggerDcaAction::GetLiveEntity() const
{
    const Entity* entity = m_entity.Get();
    return entity != nullptr && entity->HasEntityFlag(Entity::EF_Alive) ? entity : nullptr;
}

bool TriggerDcaAction::Update()
{
    if (!m_active)
    {
        return false;
    }
    if (m_counter > m_duration)
    {
        m_active = false;
        return false;
    }
    if (m_counter == 0)
    {
        Trigger();
    }
    else if (m_counter == m_duration)
    {
        Stop();
    }
    ++m_counter;
    return m_active;
}

void TriggerDcaAction::AddRecord(const Entity* entity, uint32_t id)
{
    Record record;
    record.entity = ConstEntityPointer(entity);
    record.id = id;
    m_records.push_back(record);
}

Math::Matrix43f TriggerDcaAction::MakeTerrainTransform(const Math::Vector3f& position) const
{
    Math::Matrix43f transform;
    const Target& owner = GetOwner();
    switch (m_alignment)
    {
        case TriggerDcaActionInfo::AL_TowardsExecuter:
            if (HasPosition(owner.GetKind()) &&
                !OrientFrom(owner.GetPosition() - position, transform))
            {
                transform = Math::Matrix43f::Identity();
            }
            break;
        case TriggerDcaActionInfo::AL_AwayFromExecuter:
            if (HasPosition(owner.GetKind()) &&
                !OrientFrom(position - owner.GetPosition(), transform))
            {
                transform = Math::Matrix43f::Identity();
            }
            break;
        case TriggerDcaActionInfo::AL_ExecutersDirection:
            if (const Entity* executer =
                    owner.GetKind() == Target::TK_Entity ? owner.GetEntity() : nullptr)
            {
                Math::BasisFromForwardAxis(executer->GetHeading(), transform);
            }
            break;
        case TriggerDcaActionInfo::AL_DirectionValue:
        {
            Target direction;
            if (ResolveContextTarget(m_context, direction) &&
                !OrientFrom(direction.GetPosition(), transform))
            {
                transform = Math::Matrix43f::Identity();
            }
            break;
        }
        default:
            break;
    }
    transform.SetRow(3, position);
    return transform;
}

void TriggerDcaAction::Trigger()
{
    if (const Entity* entity = GetLiveEntity())
    {
        ModActor* actor = ModActor::Of(*entity);
        AddRecord(entity, actor != nullptr ? actor->StartAction(m_key, 1, 0.0f) : 0);
        return;
    }
    const Target& target = GetTarget();
    switch (target.GetKind())
    {
        case Target::TK_Entity:
        case Target::TK_Squad:
            return;
        case Target::TK_Position:
            break;
        default:
            // Nothing to play on: an entity target that is gone, a direction or a player.
            dbContent::LogMessage(
                dbContent::MT_Note, dbContent::CT_Blueprint,
                "TriggerDcaAction invalid target error",
                "TriggerDcaAction applied to an invalid target, probably applying to something "
                "that is dead, try toggling is_terrain_only to true");
            return;
    }
    const Math::Matrix43f transform = MakeTerrainTransform(target.GetPosition());
    TerrainActionPoster* poster = TerrainActionPoster::Get();
    const ConstOwnerPointer owner = TargetAsOwner(GetOwner());
    const uint32_t id =
        poster != nullptr ? poster->PostStartAction(m_key, transform, owner.GetOwningPlayer()) : 0;
    AddRecord(nullptr, id);
    g_terrainStarts.fetch_add(1, std::memory_order_relaxed);
}

uint64_t TriggerDcaAction::GetTerrainStartCount()
{
    return g_terrainStarts.load(std::memory_order_relaxed);
}

void TriggerDcaAction::Stop()
{
    if (!m_active)
    {
        return;
    }
    TerrainActionPoster* poster = TerrainActionPoster::Get();
    for (const Record& record : m_records)
    {
        if (record.entity.GetID() != 0)
        {
            if (const Entity* entity = record.entity.Get())
            {
                if (ModActor* actor = ModActor::Of(*entity))
                {
                    actor->StopAction(record.id);
                }
            }
        }
        else if (GetTarget().GetKind() == Target::TK_Position && poster != nullptr)
        {
            poster->PostStopAction(record.id);
        }
    }
    m_records.clear();
}
