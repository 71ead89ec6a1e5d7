/*
 * Turns movement, suggestions and overrides into a soldier's posture, pace, speed cap and animator
 * state. Update, run on each dynamics-complete event, resolves the posture, lets the speed step
 * pick the pace, announces a change and then sends the animator its state. Overrides and fidgets
 * write the same state record between updates, and the override stays in force until it is
 * replaced or cleared. The delays they cause meet in one counter that Update runs down. The whole
 * record is hashed for the sync check and saved, so a new field belongs in the token, the save and
 * the load alike.
 */
#include "game/gamemod/simulation/extensions/postureext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/dynamics/speedclasses.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/posturelocomotiontable.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
// Raise this when a field is added to the chunk, and read the new field in LoadExt only from that
// version on, so that older saves still load.
constexpr uint32_t kChunkVersion = 3;
constexpr size_t kMaxStateNameLength = 255;

// Reads a "pathfinding" tuning value as ticks, 0 when it is absent. The clamp comes before the
// cast: a value of -3 would otherwise wrap to 4294967293 ticks and hold the soldier's states
// almost for good.
uint32_t TuningTicks(const char* field)
{
    const float ticks = BlueprintAccess::Instance().GetTuningValue("pathfinding", field, 0.0f);
    return static_cast<uint32_t>(std::max(FloatToInt32Clamped(ticks), 0));
}

// The locomotion state's name as the sync token logs it: interned once per state and thread (a
// key's text never changes), not looked up by its text every frame.
Dictionary::Key LocomotionStateName(dca::Key state)
{
    struct Slot
    {
        uint32_t state = 0;  // 0, the invalid key, names nothing
        Dictionary::Key name;
    };
    // Each thread has its own cache, so no lock is needed. States whose values differ by a
    // multiple of 32 share a slot, such as 5 and 37; the comparison below then interns the name
    // again, which costs time but never yields the wrong name.
    thread_local std::array<Slot, 32> t_names{};
    Slot& slot = t_names[state.GetValue() % t_names.size()];
    if (slot.state != state.GetValue())
    {
        slot = Slot{state.GetValue(), InternCRCName(dca::GetString(state))};
    }
    return slot.name;
}

// Negative seconds give 0 ticks; without the clamp the cast to unsigned would make them a huge
// delay.
uint32_t SecondsToTicksAtLeastZero(float seconds)
{
    return static_cast<uint32_t>(std::max(SecondsToTicks()(seconds), 0));
}

// The posture's entry of the "sim_animator_info" tuning: fidget distance, fidget duration in
// seconds, speed while fidgeting.
float SimAnimatorValue(const char* const (&fields)[3], uint32_t posture)
{
    // NoPosture (3) would index past the three field names, so it gives 0 without a lookup. The
    // field arrays must keep the order prone, crouch, stand.
    return posture < PostureExt::NoPosture ? BlueprintAccess::Instance().GetTuningValue(
                                                 "sim_animator_info", fields[posture], 0.0f)
                                           : 0.0f;
}
const char* const kFidgetDurationFields[] = {"fidget_duration_prone", "fidget_duration_crouch",
                                             "fidget_duration_stand"};
const char* const kFidgetSpeedFields[] = {"fidget_speed_prone", "fidget_speed_crouch",
                                          "fidget_speed_stand"};

// Accepts values out of range, because the suggested and override postures are often NoPosture
// when the debug text is built.
const char* PostureName(uint32_t posture)
{
    static const char* const kNames[] = {"Prone", "Crouch", "Stand"};
    return posture < PostureExt::NoPosture ? kNames[posture] : "Invalid_Posture";
}

const char* PaceName(uint32_t pace)
{
    return pace < PostureExt::NoPace ? speedclass::GetSpeedClassName(pace) : "Invalid_Pace";
}
}  // namespace

PostureExt::PostureExt(EntityController& controller) : EntityExtension(controller, EXTF_None)
{
    // The draw's place in the stream's order is part of the contract for new objects; loaded
    // ones get the flag back from their chunk.
    if (g_World != nullptr && !g_World->IsLoading())
    {
        m_state.alternate = g_World->GetRandMax(2, FourLetterID("PSTX")) == 1;
    }
    GetController().AttachModObserver(this, kModEventMask);
}

PostureExt::~PostureExt()
{
    // The controller was given a pointer to this object in the constructor; left attached, it
    // would send events to a destroyed extension.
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

// Gates the animator requests made here. Update and Cheer do nothing at all without it, while
// pivots, fidgets and overrides still change the state and only skip the animator.
bool PostureExt::CanAnimate() const
{
    return GetEntity().IsAliveAndSpawned() && !IsEntityUnconscious(&GetEntity());
}

// May return null, and that answer is kept like any other until the stamp renews, so callers have
// to test the result.
const PostureLocomotionTable* PostureExt::GetPostureLocomotion() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    if (m_locomotionStamp.Renew(blueprint))
    {
        m_locomotion = BlueprintAccess::Instance().GetPostureLocomotion(blueprint);
    }
    return m_locomotion;
}

// Delays overlap instead of adding up: with 5 ticks left, a request for 3 leaves 5 and a request
// for 8 makes it 8.
void PostureExt::RaiseDecisionDelay(uint32_t ticks)
{
    m_state.decisionDelay = std::max(m_state.decisionDelay, ticks);
}

void PostureExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    // This test has to come before the plain SE_Placed branch, which would otherwise wipe the
    // locomotion state and the suggestion just loaded. The flag is used up here, so a second
    // placement counts as a new one.
    if (event.code == SimEvent::SE_Placed && m_loadedUnplaced)
    {
        // Placed again after a load: the saved locomotion state stands.
        m_loadedUnplaced = false;
    }
    else if (event.code == SimEvent::SE_GameLoaded)
    {
        // The load is over: a later placement is a new one.
        m_loadedUnplaced = false;
    }
    else if (event.code == SimEvent::SE_Placed)
    {
        // With the remembered key invalid, the Update below finds a difference and sends the
        // animator its state even if the posture and pace are the same as before the placement.
        m_state.locomotionState = dca::Key::INVALID;
        m_state.suggestedPosture = NoPosture;
        Update();
    }
}

// The casts rely on the kind alone, so an event sent with one of these kinds must really be of the
// matching class.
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

// A negative duration holds the suggestion until it is cleared or replaced. A duration of 0 still
// counts for one update, since Update resolves the posture before it runs the duration down.
void PostureExt::SuggestPosture(uint32_t posture, float duration)
{
    m_state.suggestedPosture = posture;
    m_state.suggestedDuration = duration;
}

// Only records the request. Posture, pace and speed here do not depend on these values; others
// read them through the getters.
void PostureExt::SetMoveDestination(uint32_t posture, uint32_t pace, float endMoveSuggestedDuration)
{
    m_state.moveDestPosture = posture;
    m_state.moveDestPace = pace;
    m_state.endMoveSuggestedDuration = endMoveSuggestedDuration;
}

// Writes the resolved posture and pace along with the override, so the change is announced here
// and the next Update finds nothing new to announce. The old values must be read first, and the
// speed cap set only after all override fields are in place. It also ends a fidget under way.
void PostureExt::SetOverride(uint32_t pace, uint32_t posture, float delaySeconds,
                             uint32_t speedPace)
{
    const uint32_t oldPosture = m_state.posture;
    const uint32_t oldPace = m_state.pace;
    m_state.overridePace = pace;
    m_state.pace = pace;
    m_state.overridePosture = posture;
    m_state.posture = posture;
    m_state.overrideSpeedPace = speedPace;
    m_state.overrideDelay = delaySeconds;
    m_state.fidgeting = false;
    m_state.fidgetRight = true;
    UpdateSpeed();
    if (m_state.posture != oldPosture || m_state.pace != oldPace)
    {
        OnLocomotionChange(oldPosture, oldPace);
    }
}

void PostureExt::SetLocomotion(uint32_t posture, uint32_t pace, float elapsedSeconds, uint32_t gait)
{
    // A gait outside the paces falls back to NoPace, which makes the speed follow the pace itself.
    // The elapsed time travels as the override delay to the next animator state that is sent.
    SetOverride(pace, posture, std::max(elapsedSeconds, 0.0f), gait < NoPace ? gait : NoPace);
    if (CanAnimate())
    {
        ApplyLocomotionState();
    }
}

// Leaves the resolved posture and pace as they were; the next Update works them out from the
// movement again and announces any change.
void PostureExt::ClearOverride()
{
    m_state.overridePosture = NoPosture;
    m_state.overridePace = NoPace;
    m_state.overrideSpeedPace = NoPace;
    m_state.overrideDelay = 0.0f;
    m_state.fidgeting = false;
    m_state.fidgetRight = true;
}

void PostureExt::Update()
{
    // While the entity cannot animate everything stands still, including the decision delay and
    // the time left on a suggestion.
    if (!CanAnimate())
    {
        return;
    }
    // Counted down before the posture is resolved, so that a delay raised by a transition in this
    // same step keeps its full length.
    if (m_state.decisionDelay > 0)
    {
        --m_state.decisionDelay;
    }
    const uint32_t oldPosture = m_state.posture;
    const uint32_t oldPace = m_state.pace;
    ResolvePosturePace();
    UpdateSpeed();
    // Runs after the posture is resolved, so the suggestion still counts in the step in which it
    // ends. A duration of 0.25 goes to 0.15, 0.05 and then below 0: it shapes three updates and is
    // gone in the fourth. Negative durations are skipped and do not expire.
    if (m_state.suggestedPosture != NoPosture && m_state.suggestedDuration >= 0.0f)
    {
        m_state.suggestedDuration -= kStepSeconds;
        if (m_state.suggestedDuration <= 0.0f)
        {
            m_state.suggestedDuration = -1.0f;
            m_state.suggestedPosture = NoPosture;
        }
    }
    // Compared only after UpdateSpeed, because without an override that is where the pace is
    // chosen.
    if (m_state.posture != oldPosture || m_state.pace != oldPace)
    {
        OnLocomotionChange(oldPosture, oldPace);
    }
    ApplyLocomotionState();
    // A pivot ends when the mover reports its movement finished, or at once without a mover. The
    // "off" answers the "on" sent by OnPivotStart.
    if (m_state.pivoting)
    {
        const StraightLineDynamics* dynamics = StraightLineDynamics::OfMover(GetController());
        if (dynamics == nullptr || dynamics->IsMovementFinished())
        {
            AnimatorDispatch::Instance().SetTextVariable(GetEntity().GetID(), "pivoting", "off");
            m_state.pivoting = false;
        }
    }
}

// An override wins outright. Without one the pace is left to UpdateSpeed, which tests the override
// pace rather than the posture; the two must therefore be set and cleared together, or posture and
// pace would follow different sources.
void PostureExt::ResolvePosturePace()
{
    if (m_state.overridePosture == NoPosture)
    {
        m_state.posture = speedclass::GetSuppressedPosture(
            &GetEntity(), m_state.suggestedPosture != NoPosture ? m_state.suggestedPosture : Stand);
        return;
    }
    m_state.posture = m_state.overridePosture;
    m_state.pace = m_state.overridePace;
}

void PostureExt::UpdateSpeed()
{
    StraightLineDynamics* dynamics = StraightLineDynamics::OfMover(GetController());
    const Entity& entity = GetEntity();
    float speed = 0.0f;
    if (m_state.overridePace == NoPace)
    {
        const float maxSpeed = MaxSpeed();
        speed = speedclass::GetPostureMoveSpeedFor(entity, m_state.posture, maxSpeed);
        const float requested = dynamics != nullptr ? dynamics->GetRequestedSpeed() : 0.0f;
        const uint32_t pace = speedclass::FindSpeedClassFor(m_state.posture, maxSpeed, requested);
        // When no speed class fits, the previous pace stands.
        if (pace != speedclass::kNoClass)
        {
            m_state.pace = pace;
        }
    }
    else if (m_state.fidgeting)
    {
        speed = SimAnimatorValue(kFidgetSpeedFields, m_state.posture);
    }
    else
    {
        // Lets the played pace and the real speed differ: an override of pace Slow with speed pace
        // Fast animates as Slow but is capped at the maximum speed times the factor of Fast.
        const uint32_t speedClass =
            m_state.overrideSpeedPace != NoPace ? m_state.overrideSpeedPace : m_state.pace;
        speed = MaxSpeed() * speedclass::GetSpeedClassFactor(speedClass);
    }
    if (dynamics != nullptr)
    {
        // Linked movement cuts the cap to a tenth, so a speed of 5 becomes 0.5.
        dynamics->SetSpeedCap(dynamics->IsSlowedByLinkedMovement() ? speed * 0.1f : speed);
    }
}

float PostureExt::MaxSpeed() const
{
    return GetEntityMaxSpeed(GetEntity(), m_blueprintSpeedMax.Get(GetEntity().GetBlueprint()));
}

void PostureExt::OnLocomotionChange(uint32_t oldPosture, uint32_t oldPace)
{
    if (!BlueprintAccess::Instance().HasBag(GetEntity().GetBlueprint(), "posture_ext"))
    {
        return;
    }
    // Done before the table is looked up, so that the alignment follows the posture even for a
    // blueprint without a locomotion table.
    if (StraightLineDynamics* dynamics = StraightLineDynamics::OfMover(GetController()))
    {
        dynamics->SetAlignToTerrain(m_state.posture == Prone);
    }
    const PostureLocomotionTable* table = GetPostureLocomotion();
    if (table == nullptr)
    {
        return;
    }
    // The delay is the table's transition time plus one tuning value when the move stops or
    // starts. A transition of 8 ticks into Stopped with a stop delay of 5 asks for 13; going from
    // Slow to Fast adds nothing to the transition.
    uint32_t ticks = SecondsToTicksAtLeastZero(
        table->GetTransitionSeconds(oldPosture, oldPace, m_state.posture, m_state.pace));
    if (oldPace != Stopped && m_state.pace == Stopped)
    {
        ticks += TuningTicks("time_to_delay_after_move_stop");
    }
    else if (oldPace == Stopped && m_state.pace != Stopped)
    {
        ticks += TuningTicks("time_to_delay_after_move_start");
    }
    RaiseDecisionDelay(ticks);
    // Sent after the delay is raised, so an observer that asks for the decision delay already sees
    // the one for this change.
    GetController().SendModEvent(EntityLocomotionChangeEvent(&GetEntity(), oldPosture, oldPace,
                                                             m_state.posture, m_state.pace));
}

bool PostureExt::ApplyLocomotionState()
{
    const PostureLocomotionTable* table = GetPostureLocomotion();
    // NoPosture and NoPace are valid values of the state but not of the table, and would index
    // past its end.
    if (table == nullptr || m_state.posture >= PostureLocomotionTable::kPostures ||
        m_state.pace >= PostureLocomotionTable::kPaces)
    {
        return false;
    }
    const dca::Key normal = table->locomotion[m_state.posture][m_state.pace][0];
    if (normal == dca::Key::INVALID)
    {
        return false;
    }
    const dca::Key key =
        m_state.alternate ? table->locomotion[m_state.posture][m_state.pace][1] : normal;
    // Update calls this every step, so an unchanged key must not be sent again.
    if (key == m_state.locomotionState)
    {
        return false;
    }
    AnimatorDispatch::Instance().SetState(GetEntity().GetID(), table->stateMachine, key,
                                          m_state.overrideDelay);
    m_state.locomotionState = key;
    // The delay belongs to one state change; the next one starts without it unless a new override
    // sets it.
    m_state.overrideDelay = 0.0f;
    return true;
}

void PostureExt::OnPivotStart(float angle, float duration)
{
    // A pivot without duration turns in one step.
    const float seconds = duration > 0.0f ? duration : kStepSeconds;
    if (CanAnimate())
    {
        AnimatorDispatch& animator = AnimatorDispatch::Instance();
        const uint32_t id = GetEntity().GetID();
        animator.SetVariable(id, "Pivot_Angle", angle, false);
        animator.SetVariable(id, "Pivot_Time", seconds, false);
        // The fallback above keeps the divisor over zero: 90 degrees in 1.5 seconds gives 60, and
        // with a duration of 0 it gives 90 / 0.1 = 900. The variables are set before the event
        // that starts the pivot.
        animator.SetVariable(id, "Pivot_Speed", std::fabs(angle) / seconds, false);
        animator.FireEvent(id, "Pivot");
        animator.SetTextVariable(id, "pivoting", "on");
    }
    m_state.pivoting = true;
    // Uses the duration as given, not the one-step fallback, so a pivot without duration waits
    // only for the tuning delay.
    RaiseDecisionDelay(SecondsToTicksAtLeastZero(duration) +
                       TuningTicks("time_to_delay_after_pivot"));
}

void PostureExt::OnFidgetStart(bool right)
{
    // A fidget is an override that holds the present posture at pace Stopped, with a flag that
    // makes UpdateSpeed use the fidget speed. The resolved pace turns to Stopped in the next
    // Update, which also announces it.
    m_state.overridePosture = m_state.posture;
    m_state.overridePace = Stopped;
    m_state.overrideSpeedPace = NoPace;
    m_state.overrideDelay = 0.0f;
    m_state.fidgeting = true;
    m_state.fidgetRight = right;
    if (CanAnimate())
    {
        AnimatorDispatch& animator = AnimatorDispatch::Instance();
        animator.SetVariable(GetEntity().GetID(), "Fidget_Direction", right ? 90.0f : -90.0f,
                             false);
        animator.FireEvent(GetEntity().GetID(), "Fidget");
    }
    RaiseDecisionDelay(
        SecondsToTicksAtLeastZero(SimAnimatorValue(kFidgetDurationFields, m_state.posture)) +
        TuningTicks("time_to_delay_after_fidget"));
    // Needs the override and the fidget flag set above; it applies the fidget speed now instead of
    // at the next step.
    UpdateSpeed();
}

void PostureExt::Cheer()
{
    if (!CanAnimate())
    {
        return;
    }
    AnimatorDispatch::Instance().FireEvent(GetEntity().GetID(), "Cheer");
    RaiseDecisionDelay(kCheerTicks);
}

void PostureExt::GetSyncToken(CRCBlock& block) const
{
    // Labels and values pair up by position, so a field added to a run needs its label and its
    // value at the same place. The locomotion name is added by itself between the two runs.
    static const CRCRun s_head{"ExtensionID", "Type: PostureExt", "posture", "pace"};
    static const Dictionary::Key s_locomotion = keyedCRCEntry::s_dictionary.GetKey("locoStateName");
    static const CRCRun s_rest{"suggested posture",
                               "suggested duration",
                               "override post",
                               "override pace",
                               "override speed pace",
                               "override delay",
                               "move dest post",
                               "move des. pace",
                               "end move sugg dur",
                               "bAlt",
                               "bFidgeting",
                               "bFidgetingRight",
                               "jumping",
                               "pivoting",
                               "DecisionDelay",
                               "PostureValue",
                               "CompanionValue",
                               ""};
    s_head.Add(block, GetTokenID(), CRCOpen{}, m_state.posture, m_state.pace);
    AddCRCValue(block, s_locomotion, CRCName{LocomotionStateName(m_state.locomotionState)});
    // The suggested duration is hashed as a whole number, so differences in its fraction may not
    // show in the token.
    s_rest.Add(block, m_state.suggestedPosture, FloatToInt32Clamped(m_state.suggestedDuration),
               m_state.overridePosture, m_state.overridePace, m_state.overrideSpeedPace,
               m_state.overrideDelay, m_state.moveDestPosture, m_state.moveDestPace,
               m_state.endMoveSuggestedDuration, m_state.alternate, m_state.fidgeting,
               m_state.fidgetRight, m_state.jumping, m_state.pivoting, m_state.decisionDelay,
               m_state.postureValue, m_state.companionValue, CRCClose{});
}

std::string PostureExt::GetDebugString() const
{
    char text[640];
    std::snprintf(
        text, sizeof(text),
        "Posture: %s\nPace: %s\nSuggested Posture: %s\nSuggestion Duration: %f\n"
        "Override Posture: %s\nOverride Pace: %s\nOverride Delay: %f"
        "Override Speed Pace: %s\nPaceControlsSpeed?: %s\n"
        "Locomotion: %s\nFidgeting: %d\nFidgetRight: %d\nJumping:d%d\nPivoting: %d\n",
        PostureName(m_state.posture), PaceName(m_state.pace), PostureName(m_state.suggestedPosture),
        static_cast<double>(m_state.suggestedDuration), PostureName(m_state.overridePosture),
        PaceName(m_state.overridePace), static_cast<double>(m_state.overrideDelay),
        PaceName(m_state.overrideSpeedPace), m_state.overridePace == NoPace ? "false" : "true",
        dca::GetString(m_state.locomotionState), m_state.fidgeting ? 1 : 0,
        m_state.fidgetRight ? 1 : 0, m_state.jumping ? 1 : 0, m_state.pivoting ? 1 : 0);
    return text;
}

void PostureExt::SaveExt(fs::Chunky& chunky) const
{
    // Everything the sync token holds, in its order, so that the step after a load checks as
    // uninterrupted play.
    chunky.WriteDataChunk("PSTR", kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // Stays first in the chunk: version 1 held nothing else, so LoadExt can read this flag before
    // it looks at the version.
    out.WriteBool(m_state.alternate);
    out.WriteUInt32(m_state.posture);
    out.WriteUInt32(m_state.pace);
    // Saved as text and turned back into a key by LoadExt.
    out.WriteString(std::string_view(dca::GetString(m_state.locomotionState)));
    out.WriteUInt32(m_state.suggestedPosture);
    out.WriteFloat(m_state.suggestedDuration);
    out.WriteUInt32(m_state.overridePosture);
    out.WriteUInt32(m_state.overridePace);
    out.WriteUInt32(m_state.overrideSpeedPace);
    out.WriteFloat(m_state.overrideDelay);
    out.WriteUInt32(m_state.moveDestPosture);
    out.WriteUInt32(m_state.moveDestPace);
    out.WriteFloat(m_state.endMoveSuggestedDuration);
    out.WriteBool(m_state.fidgeting);
    out.WriteBool(m_state.fidgetRight);
    out.WriteBool(m_state.jumping);
    out.WriteBool(m_state.pivoting);
    out.WriteUInt32(m_state.decisionDelay);
    out.WriteInt32(m_state.postureValue);
    out.WriteInt32(m_state.companionValue);
    chunky.PopChunk();
}

bool PostureExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("PSTR", kChunkVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Read whole and checked before anything changes; version 1 held the alternate flag only,
    // version 2 no posture value.
    State saved = m_state;
    // The copy starts from the current state, so fields that an older chunk lacks keep the values
    // they have now. A version 2 chunk, for example, leaves the posture value and its companion
    // untouched.
    saved.alternate = in.ReadBool();
    if (header.GetVersion() >= 2)
    {
        saved.posture = in.ReadUInt32();
        saved.pace = in.ReadUInt32();
        std::string locomotion;
        in.ReadString(locomotion, kMaxStateNameLength);
        saved.locomotionState = dca::GetKey(locomotion);
        saved.suggestedPosture = in.ReadUInt32();
        saved.suggestedDuration = in.ReadFloat();
        saved.overridePosture = in.ReadUInt32();
        saved.overridePace = in.ReadUInt32();
        saved.overrideSpeedPace = in.ReadUInt32();
        saved.overrideDelay = in.ReadFloat();
        saved.moveDestPosture = in.ReadUInt32();
        saved.moveDestPace = in.ReadUInt32();
        saved.endMoveSuggestedDuration = in.ReadFloat();
        saved.fidgeting = in.ReadBool();
        saved.fidgetRight = in.ReadBool();
        saved.jumping = in.ReadBool();
        saved.pivoting = in.ReadBool();
        saved.decisionDelay = in.ReadUInt32();
    }
    if (header.GetVersion() >= 3)
    {
        saved.postureValue = in.ReadInt32();
        saved.companionValue = in.ReadInt32();
    }
    // Closed before the check, so a rejected state still leaves the chunk properly ended.
    chunky.PopChunk();
    // The "none" values pass, as they are normal in a saved state: posture 3 is accepted and 4
    // refused. For paces the limit is 6.
    const bool postures = saved.suggestedPosture <= NoPosture &&
                          saved.overridePosture <= NoPosture &&
                          saved.moveDestPosture <= NoPosture && saved.posture <= NoPosture;
    const bool paces = saved.overridePace <= NoPace && saved.overrideSpeedPace <= NoPace &&
                       saved.moveDestPace <= NoPace && saved.pace <= NoPace;
    if (!postures || !paces)
    {
        return false;
    }
    m_state = saved;
    // Makes the placement that follows the load keep this state; see OnEvent.
    m_loadedUnplaced = true;
    return true;
}

// Needs no extension, only a blueprint, and so looks the table up on each call instead of using
// the cached one.
dca::Key GetPostureStateMachineKey(const PropertyBagGroup* blueprint)
{
    const PostureLocomotionTable* table =
        BlueprintAccess::Instance().GetPostureLocomotion(blueprint);
    return table != nullptr ? table->stateMachine : dca::Key::INVALID;
}
