#include "game/gamemod/simulation/extensions/postureext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actoranimator.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/modevents.h"

namespace
{
uint32_t TuningTicks(const char* field)
{
    const float ticks = BlueprintAccess::Instance().GetTuningValue("pathfinding", field, 0.0f);
    return static_cast<uint32_t>(std::max(FloatToInt32Clamped(ticks), 0));
}

uint32_t SecondsToTicksAtLeastZero(float seconds)
{
    return static_cast<uint32_t>(std::max(SecondsToTicks()(seconds), 0));
}

const char* const kFidgetDurationFields[] = {"fidget_duration_prone", "fidget_duration_crouch",
                                             "fidget_duration_stand"};
}  // namespace

PostureExt::PostureExt(EntityController& controller) : EntityExtension(controller, EXTF_None)
{
    // The draw's place in the stream's order is part of the contract for new objects; loaded
    // ones get the flag back from their chunk.
    if (g_World != nullptr && !g_World->IsLoading())
    {
        m_alternate = g_World->GetRandMax(2, FourLetterID("PSTX")) == 1;
    }
    GetController().AttachModObserver(this, kModEventMask);
}

PostureExt::~PostureExt()
{
    GetController().DetachModObserver(this);
}

std::unique_ptr<Extension> PostureExt::Make(EntityController& controller,
                                            const EntityExtensionEntry&)
{
    return std::make_unique<PostureExt>(controller);
}

int32_t PostureExt::GetExtensionID() const
{
    return EXTID_Posture;
}

bool PostureExt::CanAnimate() const
{
    return GetEntity().IsAliveAndSpawned();
}

void PostureExt::RaiseDecisionDelay(uint32_t ticks)
{
    m_decisionDelay = std::max(m_decisionDelay, ticks);
}

void PostureExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    if (event.code == SimEvent::SE_Placed)
    {
        m_suggestedPosture = NoPosture;
        Update();
    }
}

void PostureExt::OnModEvent(const ModEvent& event)
{
    switch (event.kind)
    {
        case ModEvent::ModEvent_DynamicsComplete:
            Update();
            break;
        case ModEvent_EntityPivotStart:
        {
            const auto& pivot = static_cast<const EntityPivotStartEvent&>(event);
            OnPivotStart(pivot.angle, pivot.duration);
            break;
        }
        case ModEvent_EntityFidgetStart:
            OnFidgetStart(static_cast<const EntityFidgetStartEvent&>(event).right);
            break;
        default:
            break;
    }
}

void PostureExt::SuggestPosture(uint32_t posture, float duration)
{
    m_suggestedPosture = posture;
    m_suggestedDuration = duration;
}

void PostureExt::Update()
{
    if (!CanAnimate())
    {
        return;
    }
    if (m_decisionDelay > 0)
    {
        --m_decisionDelay;
    }
    // Suppression and the locomotion states come with the squad's combat behaviour and the
    // posture bags.
    if (m_overridePosture == NoPosture)
    {
        m_posture = m_suggestedPosture != NoPosture ? m_suggestedPosture : Stand;
    }
    else
    {
        m_posture = m_overridePosture;
        m_pace = m_overridePace;
    }
    if (m_suggestedPosture != NoPosture && m_suggestedDuration >= 0.0f)
    {
        m_suggestedDuration -= kStepSeconds;
        if (m_suggestedDuration <= 0.0f)
        {
            m_suggestedDuration = -1.0f;
            m_suggestedPosture = NoPosture;
        }
    }
    if (m_pivoting)
    {
        const EntityDynamics* dynamics = GetController().GetDynamics();
        if (dynamics == nullptr || dynamics->GetMoveResult() != EntityDynamics::MR_Moving)
        {
            ActorAnimator::Instance().SetTextVariable(GetEntity().GetID(), "pivoting", "off");
            m_pivoting = false;
        }
    }
}

void PostureExt::OnPivotStart(float angle, float duration)
{
    // A pivot without duration turns in one step.
    const float seconds = duration > 0.0f ? duration : kStepSeconds;
    if (CanAnimate())
    {
        ActorAnimator& animator = ActorAnimator::Instance();
        const uint32_t id = GetEntity().GetID();
        animator.SetVariable(id, "Pivot_Angle", angle);
        animator.SetVariable(id, "Pivot_Time", seconds);
        animator.SetVariable(id, "Pivot_Speed", std::fabs(angle) / seconds);
        animator.FireEvent(id, "Pivot");
        animator.SetTextVariable(id, "pivoting", "on");
    }
    m_pivoting = true;
    RaiseDecisionDelay(SecondsToTicksAtLeastZero(duration) +
                       TuningTicks("time_to_delay_after_pivot"));
}

void PostureExt::OnFidgetStart(bool right)
{
    m_overridePosture = m_posture;
    m_overridePace = Stopped;
    m_overrideSpeedPace = NoPace;
    m_overrideDelay = 0.0f;
    m_fidgeting = true;
    m_fidgetRight = right;
    if (CanAnimate())
    {
        ActorAnimator& animator = ActorAnimator::Instance();
        animator.SetVariable(GetEntity().GetID(), "Fidget_Direction", right ? 90.0f : -90.0f);
        animator.FireEvent(GetEntity().GetID(), "Fidget");
    }
    const float duration = m_posture < NoPosture
                               ? BlueprintAccess::Instance().GetTuningValue(
                                     "sim_animator_info", kFidgetDurationFields[m_posture], 0.0f)
                               : 0.0f;
    RaiseDecisionDelay(SecondsToTicksAtLeastZero(duration) +
                       TuningTicks("time_to_delay_after_fidget"));
}

void PostureExt::GetSyncToken(CRCBlock& block) const
{
    auto key = [](const char* text) { return keyedCRCEntry::s_dictionary.GetKey(text); };
    static const Dictionary::Key s_section = key("Type: PostureExt");
    static const Dictionary::Key s_posture = key("posture");
    static const Dictionary::Key s_pace = key("pace");
    static const Dictionary::Key s_suggested = key("suggested posture");
    static const Dictionary::Key s_suggestedDuration = key("suggested duration");
    static const Dictionary::Key s_overridePosture = key("override post");
    static const Dictionary::Key s_overridePace = key("override pace");
    static const Dictionary::Key s_overrideSpeedPace = key("override speed pace");
    static const Dictionary::Key s_overrideDelay = key("override delay");
    static const Dictionary::Key s_moveDestPosture = key("move dest post");
    static const Dictionary::Key s_moveDestPace = key("move des. pace");
    static const Dictionary::Key s_endMove = key("end move sugg dur");
    static const Dictionary::Key s_alt = key("bAlt");
    static const Dictionary::Key s_fidgeting = key("bFidgeting");
    static const Dictionary::Key s_fidgetRight = key("bFidgetingRight");
    static const Dictionary::Key s_jumping = key("jumping");
    static const Dictionary::Key s_pivoting = key("pivoting");
    static const Dictionary::Key s_delay = key("DecisionDelay");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_posture, m_posture);
    AddCRCValue(block, s_pace, m_pace);
    AddCRCValue(block, s_suggested, m_suggestedPosture);
    AddCRCValue(block, s_suggestedDuration, FloatToInt32Clamped(m_suggestedDuration));
    AddCRCValue(block, s_overridePosture, m_overridePosture);
    AddCRCValue(block, s_overridePace, m_overridePace);
    AddCRCValue(block, s_overrideSpeedPace, m_overrideSpeedPace);
    AddCRCValue(block, s_overrideDelay, m_overrideDelay);
    AddCRCValue(block, s_moveDestPosture, m_moveDestPosture);
    AddCRCValue(block, s_moveDestPace, m_moveDestPace);
    AddCRCValue(block, s_endMove, m_endMoveSuggestedDuration);
    AddCRCValue(block, s_alt, m_alternate);
    AddCRCValue(block, s_fidgeting, m_fidgeting);
    AddCRCValue(block, s_fidgetRight, m_fidgetRight);
    AddCRCValue(block, s_jumping, m_jumping);
    AddCRCValue(block, s_pivoting, m_pivoting);
    AddCRCValue(block, s_delay, m_decisionDelay);
    PopCRCSection(block);
}

void PostureExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("PSTR", 1);
    chunky.GetAdapter().WriteBool(m_alternate);
    chunky.PopChunk();
}

bool PostureExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    chunky.ReadDataChunk("PSTR", 1);
    const bool alternate = chunky.GetAdapter().ReadBool();
    chunky.PopChunk();
    m_alternate = alternate;
    return true;
}
