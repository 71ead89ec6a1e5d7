/*
 * Builds, copies, saves and restores the context an action list runs with. One constructor derives
 * the position target from the second target, the other takes the position as given. Save and
 * ReadSaved walk the same fields in the same order and must change together. Copies share one
 * ActionSharedData block when there is one, so an override target set through one copy shows in
 * the others; ResolveContextTarget looks there before it falls back on the first target.
 */
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"

#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"

namespace
{
Target PositionTarget(const Math::Vector3f& position)
{
    Target target;
    target.SetPosition(position);
    return target;
}
}  // namespace

ActionExecuteContext::ActionExecuteContext(const PropertyBagGroup* blueprint, const Target& first,
                                           const Target& second)
    : m_firstTarget(first), m_secondTarget(second), m_originBlueprint(blueprint)
{
    const Target::Kind kind = m_secondTarget.GetKind();
    if (kind != Target::TK_None && kind != Target::TK_Direction && kind != Target::TK_Player)
    {
        // A second target that is an entity at (10, 0, 5) gives a position target at (10, 0, 5),
        // which stays there when the entity moves on.
        m_positionTarget = PositionTarget(m_secondTarget.GetPosition());
    }
}

ActionExecuteContext::ActionExecuteContext(int32_t value, const Target& first, const Target& second,
                                           const Math::Vector3f& position)
    : m_firstTarget(first),
      m_secondTarget(second),
      m_positionTarget(PositionTarget(position)),
      m_originValue(value)
{
}

void ActionExecuteContext::SetPositionTarget(const Math::Vector3f& position)
{
    m_positionTarget = PositionTarget(position);
}

ActionExecuteContext& ActionExecuteContext::operator=(const ActionExecuteContext& other)
{
    if (this == &other)
    {
        return *this;
    }
    // The fields are copied by hand: one added to the class must be added here too, or assigned
    // contexts would lose it while copy-constructed ones keep it.
    m_firstTarget = other.m_firstTarget;
    m_secondTarget = other.m_secondTarget;
    m_positionTarget = other.m_positionTarget;
    m_value1 = other.m_value1;
    m_value2 = other.m_value2;
    m_sharedData = other.m_sharedData;
    m_originBlueprint = other.m_originBlueprint;
    m_originValue = other.m_originValue;
    m_callDepth = other.m_callDepth;
    m_environment = other.m_environment;
    return *this;
}

void ActionExecuteContext::Save(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    WriteSavedTarget(out, m_firstTarget);
    WriteSavedTarget(out, m_secondTarget);
    WriteSavedTarget(out, m_positionTarget);
    out.WriteInt32(m_value1);
    out.WriteInt32(m_value2);
    WriteSavedGroupRef(out, m_originBlueprint);
    out.WriteInt32(m_originValue);
    out.WriteInt32(m_callDepth);
    const Target* override = m_sharedData != nullptr ? m_sharedData->GetOverrideTarget() : nullptr;
    // The flag tells ReadSaved whether a target follows. Shared data without an override is
    // written as false and comes back as no shared data at all.
    out.WriteBool(override != nullptr);
    if (override != nullptr)
    {
        WriteSavedTarget(out, *override);
    }
}

ActionExecuteContext ActionExecuteContext::ReadSaved(fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    ActionExecuteContext context;
    context.m_firstTarget = ReadSavedTarget(in, "action context");
    context.m_secondTarget = ReadSavedTarget(in, "action context");
    context.m_positionTarget = ReadSavedTarget(in, "action context");
    context.m_value1 = in.ReadInt32();
    context.m_value2 = in.ReadInt32();
    context.m_originBlueprint = ReadSavedGroupRef(in);
    context.m_originValue = in.ReadInt32();
    context.m_callDepth = in.ReadInt32();
    if (context.m_callDepth < 0)
    {
        throw fs::Chunky::Exception("action context: a negative call depth");
    }
    if (in.ReadBool())
    {
        context.m_sharedData = std::make_shared<ActionSharedData>();
        context.m_sharedData->SetOverrideTarget(ReadSavedTarget(in, "action context"));
    }
    return context;
}

void SetContextSharedData(const std::shared_ptr<ActionSharedData>& data,
                          ActionExecuteContext& context)
{
    context.m_sharedData = data;
}

bool ResolveContextTarget(const ActionExecuteContext& context, Target& out)
{
    const ActionSharedData* data = context.GetSharedData().get();
    const Target* override = data != nullptr ? data->GetOverrideTarget() : nullptr;
    out = override != nullptr ? *override : context.GetFirstTarget();
    // Not a success flag: out is set either way, and false only means that it is not a direction.
    return out.GetKind() == Target::TK_Direction;
}
