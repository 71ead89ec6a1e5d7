/*
 * Starts effects from data-driven commands and ties them to the context that ran the command.
 * Three commands share one Execute template and differ in their binding: one follows the markers,
 * one leaves the effect where it started, and one follows while passing on the motion of the
 * marker. Execute decides whether to start at all, parses the arguments into a transformer, places
 * and initialises the new object, and hands a binding to the context. The transformer keeps modes
 * and marker ids rather than a finished matrix, so the following bindings can work out the
 * placement anew on each update. A binding reports false from Update once its effect is dead.
 */
#include "shared/fx/fxcommandfunction.h"

#include <cmath>
#include <type_traits>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/math/basis.h"
#include "engine/math/shapes.h"
#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxobjectmanager.h"
#include "shared/fx/fxtype.h"

namespace
{
// The content category of effect data problems.
constexpr int kFXContentCategory = 7;
// Below this density level ambient suppression keeps the commands from starting effects.
constexpr int32_t kAmbientDensityLevel = 2;

// Indexed by the kFXParam constants, so the order must match theirs. Names missing at the end
// would compile and leave null pointers.
constexpr const char* kParameterNames[kFXParamCount] = {
    "fx",    "position",     "orientation",     "length",           "scale",          "self_marker",
    "other", "other_marker", "spawn_offscreen", "stop_with_marker", "reflection_off",
};

constexpr const char* kAttachName = "fx_attach";
constexpr const char* kOrphanName = "fx_orphan";
constexpr const char* kInheritName = "fx_inherit";

// Zero stands for not registered. The ids are needed again to unregister, together with the names.
int32_t g_attachId = 0;
int32_t g_orphanId = 0;
int32_t g_inheritId = 0;

const char* KeyText(dca::Key key)
{
    // Never gives null, so callers may test the first character or print the text directly. An
    // invalid key reads as empty text.
    const char* text = key.IsValid() ? dca::GetString(key) : nullptr;
    return text != nullptr ? text : "";
}

const char* ArgumentText(const dca::CommandCall& call, int32_t index)
{
    return KeyText(dca::GetArgumentKey(call, index));
}

bool IsFlagOn(const dca::CommandCall& call, int32_t index)
{
    // Only the key "true" switches a flag on; a missing argument or a text such as "1" leaves it
    // off.
    static const dca::Key kTrue = dca::GetKey("true");
    return dca::GetArgumentKey(call, index) == kTrue;
}

void ReportBadParameter(const dca::CommandCall& call, int32_t index)
{
    // The command may be absent from a call, in which case the message goes out with an empty
    // source.
    const char* source = call.command != nullptr ? call.command->GetName() : "";
    dbContent::LogMessage(dbContent::MT_Error, kFXContentCategory, source,
                          "bad '%s' parameter '%s'.", GetFXCommandParameterName(index),
                          ArgumentText(call, index));
}

bool Equal(const Math::Vector3f& a, const Math::Vector3f& b)
{
    // The comparison is exact because its job is to keep GetTransform from normalising a
    // difference of zero length.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The two flags tell GetTransform which marker transforms it must fetch before it uses the mode. A
// mode that reads a transform without asking for it would work on a matrix that was never filled
// in.
struct NamedMode
{
    const char* name;
    int32_t mode;
    bool needsSelf;
    bool needsOther;
};

// The first entry is also the fallback for unknown names, here and in the orientation table.
constexpr NamedMode kPositions[] = {
    {"self", FX_Transformer::kPositionSelf, true, false},
    {"other", FX_Transformer::kPositionOther, false, true},
    {"intersect_self", FX_Transformer::kPositionIntersectSelf, true, true},
    {"intersect_other", FX_Transformer::kPositionIntersectOther, true, true},
    {"between", FX_Transformer::kPositionBetween, true, true},
};

// Modes along the world axes need no marker, while the local ones read the rows of the self
// transform. A command with such a world orientation can still need markers for its position.
constexpr NamedMode kOrientations[] = {
    {"self", FX_Transformer::kOrientSelf, true, false},
    {"other", FX_Transformer::kOrientOther, false, true},
    {"toward_self", FX_Transformer::kOrientTowardSelf, true, true},
    {"toward_other", FX_Transformer::kOrientTowardOther, true, true},
    {"forward", FX_Transformer::kOrientForward, false, false},
    {"backward", FX_Transformer::kOrientBackward, false, false},
    {"up", FX_Transformer::kOrientUp, false, false},
    {"down", FX_Transformer::kOrientDown, false, false},
    {"left", FX_Transformer::kOrientLeft, false, false},
    {"right", FX_Transformer::kOrientRight, false, false},
    {"up_local", FX_Transformer::kOrientUpLocal, true, false},
    {"down_local", FX_Transformer::kOrientDownLocal, true, false},
    {"left_local", FX_Transformer::kOrientLeftLocal, true, false},
    {"right_local", FX_Transformer::kOrientRightLocal, true, false},
};

// The mode of the argument's name; unknown names are reported and read as the first entry.
template <size_t N>
int32_t ParseMode(const dca::CommandCall& call, int32_t index, const NamedMode (&modes)[N],
                  bool& needsSelf, bool& needsOther)
{
    const dca::Key key = dca::GetArgumentKey(call, index);
    for (const NamedMode& mode : modes)
    {
        if (key == dca::GetKey(mode.name))
        {
            // The flags are only ever switched on, since position and orientation share them:
            // position "other" with orientation "self" ends up needing both transforms.
            needsSelf = needsSelf || mode.needsSelf;
            needsOther = needsOther || mode.needsOther;
            return mode.mode;
        }
    }
    ReportBadParameter(call, index);
    // Matches the first entry of both tables, which needs self and not other. A table that starts
    // with a different kind of mode would need this line changed.
    needsSelf = true;
    return modes[0].mode;
}

FXObjectManagerInterface* ObjectManager()
{
    FXManager* manager = FXManager::Instance();
    return manager != nullptr ? manager->GetObjectManager() : nullptr;
}

void RefreshObject(const FXHandle& handle)
{
    FXObject* object = FXHandleGet(handle);
    FXObjectManagerInterface* manager = ObjectManager();
    if (object != nullptr && manager != nullptr)
        manager->RefreshObject(object);
}

// Marks the object stopped and tells the object manager (a dead handle does nothing).
void StopObject(const FXHandle& handle)
{
    StopFXObject(handle);
}

bool IsLoopingObject(const FXHandle& handle)
{
    const FXObject* object = FXHandleGet(handle);
    // A dead handle, or an object whose type is not an FXType, counts as not looping here. Execute
    // takes the opposite view for the object it has just created.
    const auto* type =
        object != nullptr ? dynamic_cast<const FXType*>(object->m_type.Get()) : nullptr;
    return type != nullptr && type->IsLooping();
}
}  // namespace

const char* GetFXCommandParameterName(int32_t index)
{
    return index >= 0 && index < kFXParamCount ? kParameterNames[index] : nullptr;
}

// FX_Transformer

void FX_Transformer::Parse(const dca::CommandCall& call, dca::Context& context)
{
    // Cleared first because the steps below only ever set them; a transformer parsed twice would
    // otherwise keep old needs.
    needsSelf = false;
    needsOther = false;
    position = ParseMode(call, kFXParamPosition, kPositions, needsSelf, needsOther);
    orientation = ParseMode(call, kFXParamOrientation, kOrientations, needsSelf, needsOther);

    static const dca::Key kDistance = dca::GetKey("distance");
    const dca::Key lengthKey = dca::GetArgumentKey(call, kFXParamLength);
    if (lengthKey == kDistance)
    {
        // The 1 is only a stand-by value. GetTransform measures the distance on every call, which
        // takes both markers whatever the position and orientation modes ask for.
        length = 1.0f;
        lengthIsDistance = true;
        needsSelf = true;
        needsOther = true;
    }
    else
    {
        length = dca::KeyToFloat(lengthKey);
        lengthIsDistance = false;
    }

    static const dca::Key kObject = dca::GetKey("object");
    const dca::Key scaleKey = dca::GetArgumentKey(call, kFXParamScale);
    if (!scaleKey.IsValid())
    {
        // A missing argument stays 0 and so can be told from a given one, which always ends up
        // above zero.
        scale = 0.0f;
    }
    else
    {
        // "object" takes the scale of the context; other texts are read as numbers. A result of 0
        // or -2 becomes 1.
        scale = scaleKey == kObject ? context.GetScale() : dca::KeyToFloat(scaleKey);
        // Also catches a text that reads as no number at all.
        if (!(scale > 0.0f))
            scale = 1.0f;
    }

    selfMarker = context.FindMarker(ArgumentText(call, kFXParamSelfMarker));
    const dca::Key otherKey = dca::GetArgumentKey(call, kFXParamOther);
    // -1 means that no other target was named, or that the argument was empty.
    other =
        otherKey.IsValid() && KeyText(otherKey)[0] != '\0' ? context.FindTargetId(otherKey) : -1;
    const char* otherMarkerName = ArgumentText(call, kFXParamOtherMarker);
    if (other == -1)
    {
        // With no target the second marker is looked up on the context itself, so an effect can
        // run between two markers of the same object.
        otherMarker = context.FindMarker(otherMarkerName);
    }
    else
    {
        const dca::Context::Target* target = context.FindTarget(other);
        // A target that can't be found gives marker -1.
        otherMarker = target != nullptr ? target->FindMarker(otherMarkerName) : -1;
    }
}

bool FX_Transformer::GetTransform(dca::Context* context, Math::Matrix43f& out, float& outLength,
                                  float& outScale) const
{
    if (context == nullptr)
        return false;
    Math::Matrix43f self;
    Math::Matrix43f otherTransform;
    // Failing here leaves the output arguments untouched. Execute then falls back to the identity,
    // while the bindings leave the effect where it was.
    if (needsSelf && !context->GetMarkerTransform(selfMarker, self))
        return false;
    if (needsOther && !context->GetTargetMarkerTransform(other, otherMarker, otherTransform))
        return false;
    const Math::Vector3f selfPosition = self.Row(3);
    const Math::Vector3f otherPosition = otherTransform.Row(3);
    // True when both ends are the same marker of the context. A ray between them would have no
    // direction, so the intersect modes then keep the marker position.
    const bool sameMarker = other == -1 && selfMarker == otherMarker;

    out = Math::Matrix43f::Identity();
    // The direction becomes the Y axis of the result. That is the axis a beam runs along, so
    // "toward_other" lays a beam from self towards the other marker.
    const auto basis = [&out](const Math::Vector3f& direction)
    { Math::BasisFromUpAxis(direction, out); };
    switch (orientation)
    {
        // Copies the whole matrix including its position, which is replaced further down.
        case kOrientSelf:
            out = self;
            break;
        case kOrientOther:
            out = otherTransform;
            break;
        case kOrientTowardSelf:
            basis(selfPosition - otherPosition);
            break;
        case kOrientTowardOther:
            basis(otherPosition - selfPosition);
            break;
        case kOrientForward:
            basis({0.0f, 0.0f, 1.0f});
            break;
        case kOrientBackward:
            basis({0.0f, 0.0f, -1.0f});
            break;
        case kOrientUp:
            basis({0.0f, 1.0f, 0.0f});
            break;
        case kOrientDown:
            basis({0.0f, -1.0f, 0.0f});
            break;
        case kOrientLeft:
            basis({-1.0f, 0.0f, 0.0f});
            break;
        case kOrientRight:
            basis({1.0f, 0.0f, 0.0f});
            break;
        case kOrientUpLocal:
            // Row 1 is the marker's own Y axis and row 0 its X axis, so these modes turn with the
            // marker, unlike the world directions above.
            basis(self.Row(1));
            break;
        case kOrientDownLocal:
            basis(self.Row(1) * -1.0f);
            break;
        case kOrientLeftLocal:
            basis(self.Row(0) * -1.0f);
            break;
        case kOrientRightLocal:
            basis(self.Row(0));
            break;
        default:
            dbTracef("FX_Transformer::GetTransform: orientation mode not handled.");
            out = Math::Matrix43f::Identity();
            break;
    }

    Math::Vector3f placed{0.0f, 0.0f, 0.0f};
    switch (position)
    {
        case kPositionSelf:
            placed = selfPosition;
            break;
        case kPositionOther:
            placed = otherPosition;
            break;
        case kPositionIntersectSelf:
            // The marker is the answer unless a ray does better: it starts at the other end,
            // points at self, and is tested against the context, giving the point on the side that
            // faces the other. A miss keeps the marker position.
            placed = selfPosition;
            if (!sameMarker && !Equal(selfPosition, otherPosition))
            {
                const Math::Rayf ray{otherPosition, Math::Normalized(selfPosition - otherPosition)};
                Math::Vector3f hit;
                if (context->IntersectRay(ray, hit))
                    placed = hit;
            }
            break;
        case kPositionIntersectOther:
            // The mirror case, with the ray starting at self and tested against the target.
            // Without a target there is nothing to hit, so the second marker's position stays.
            placed = otherPosition;
            if (!sameMarker && !Equal(selfPosition, otherPosition) && other != -1)
            {
                const dca::Context::Target* target = context->FindTarget(other);
                const Math::Rayf ray{selfPosition, Math::Normalized(otherPosition - selfPosition)};
                Math::Vector3f hit;
                if (target != nullptr && target->IntersectRay(ray, hit))
                    placed = hit;
            }
            break;
        case kPositionBetween:
            // Halfway between the markers: (0, 0, 0) and (4, 0, 2) give (2, 0, 1).
            placed = selfPosition + (otherPosition - selfPosition) * 0.5f;
            break;
        default:
            dbTracef("FX_Transformer::GetTransform: position mode not handled.");
            break;
    }
    // The position must be written after the orientation, because the orientation modes fill the
    // whole matrix.
    out.SetRow(3, placed);
    // The distance is measured between the two markers and not from the chosen position: markers 3
    // apart in x and 4 in z give 5, even in "between" mode.
    outLength = lengthIsDistance ? Math::Length(otherPosition - selfPosition) : length;
    outScale = scale;
    return true;
}

void FX_Transformer::DebugSpew() const
{
    dbTracef(
        "**FX_Transformer::DebugSpew: (pos:%d,orient:%d,selfMrkr:%d,other:%d,otherMrkr:%d,"
        "needsSelf:%d,needsOther:%d,scale:%f,length:%f,lengthIsDist:%d)",
        position, orientation, selfMarker, other, otherMarker, needsSelf ? 1 : 0,
        needsOther ? 1 : 0, static_cast<double>(scale), static_cast<double>(length),
        lengthIsDistance ? 1 : 0);
}

// FXMarkerUpdate

FXMarkerUpdate::FXMarkerUpdate(const FXHandle& handle, const FX_Transformer& transformer,
                               bool stopWithMarker, bool visible)
    : m_handle(handle),
      m_transformer(transformer),
      m_visible(visible),
      m_stopWithMarker(stopWithMarker)
{
    if (m_stopWithMarker)
        SetVisible(visible);
    else
        ApplyVisibility(visible);
}

FXMarkerUpdate::~FXMarkerUpdate()
{
    // Destroying the binding counts as detaching, so a looping effect doesn't run on after its
    // binding has gone.
    Detach();
}

void FXMarkerUpdate::ApplyVisibility(bool visible)
{
    m_visible = visible;
    if (FXObject* object = FXHandleGet(m_handle))
        object->SetVisible(visible);
    RefreshObject(m_handle);
}

bool FXMarkerUpdate::Update(dca::Context& context, float dt)
{
    if (IsFXHandleDead(m_handle))
        return false;
    // Visibility comes first, since it decides whether the rest of the update runs at all.
    SetVisible(context.IsVisible());
    // A hidden or suppressed effect is not moved, but the binding stays in place so that it can
    // resume later.
    if (!m_visible || m_suppressed)
        return true;
    Math::Matrix43f transform;
    float length = 0.0f;
    float scale = 0.0f;
    if (m_transformer.GetTransform(&context, transform, length, scale))
    {
        if (dt > 0.0f)
        {
            // The velocity is the way from the object's present position to the new one over the
            // time step: 0.5 m in 0.25 s gives 2 m/s. It must be computed before the transform
            // below moves the object. A step of zero is skipped to avoid dividing by it.
            const Math::Vector3f moved = transform.Row(3) - GetFXObjectPosition(m_handle);
            SetFXObjectVelocity(m_handle, moved * (1.0f / dt));
        }
        SetFXObjectTransform(m_handle, scale, transform, length);
    }
    // An effect that becomes visible again is shown only after the placement step above, so it
    // doesn't flash up where it was hidden.
    if (m_visibilityPending && m_stopWithMarker)
    {
        SetFXObjectVisible(m_handle, m_visible);
        m_visibilityPending = false;
    }
    RefreshFXObject(m_handle);
    FXObject* object = FXHandleGet(m_handle);
    FXObjectManagerInterface* manager = ObjectManager();
    if (object != nullptr && manager != nullptr)
        manager->OnObjectMoved(object);
    return true;
}

void FXMarkerUpdate::SetVisible(bool visible)
{
    // With m_stopWithMarker the effect follows the marker's visibility both ways. Hiding takes
    // effect at once, while showing is only noted here and left to Update.
    if (m_stopWithMarker)
    {
        if (visible == m_visible)
            return;
        m_visible = visible;
        m_visibilityPending = true;
        if (!visible)
        {
            SetFXObjectVisible(m_handle, false);
            RefreshFXObject(m_handle);
        }
        return;
    }
    // Without m_stopWithMarker the switch works one way: a hidden effect can appear, but one that
    // has been shown is not hidden again from here.
    if (!m_visible && visible)
        ApplyVisibility(true);
}

void FXMarkerUpdate::SetSuppressed(bool suppressed)
{
    if (suppressed == m_suppressed)
        return;
    m_suppressed = suppressed;
    if (FXObject* object = FXHandleGet(m_handle))
        object->SetVisible(m_visible && !m_suppressed);
    // Suppression can be lifted again here, and the effect then returns only if the marker is
    // visible too.
    RefreshObject(m_handle);
}

void FXMarkerUpdate::Detach()
{
    // A one-shot effect without m_stopWithMarker is left to play to its end. A looping one has no
    // end of its own, so it is stopped.
    if (m_stopWithMarker || IsLoopingObject(m_handle))
        StopObject(m_handle);
}

// FXHolderUpdate

FXHolderUpdate::FXHolderUpdate(const FXHandle& handle, bool visible)
    : m_handle(handle), m_visible(visible)
{
    Apply(visible);
}

void FXHolderUpdate::Apply(bool visible)
{
    m_visible = visible;
    if (FXObject* object = FXHandleGet(m_handle))
        object->SetVisible(visible && !m_suppressed);
    RefreshObject(m_handle);
}

bool FXHolderUpdate::Update(dca::Context& context, float /*dt*/)
{
    if (IsFXHandleDead(m_handle))
        return false;
    // Only visibility is passed on; the transform is never touched, so the effect stays where
    // Execute placed it, however the context moves.
    SetVisible(context.IsVisible());
    return true;
}

void FXHolderUpdate::SetVisible(bool visible)
{
    // One way only: an effect that was shown stays shown when the context is hidden.
    if (!m_visible && visible)
        Apply(true);
}

void FXHolderUpdate::SetSuppressed(bool suppressed)
{
    // Suppression is final for this binding, since a call with false is ignored. The flag must be
    // set before Apply, which reads it.
    if (!suppressed || m_suppressed)
        return;
    m_suppressed = true;
    Apply(m_visible);
}

void FXHolderUpdate::Detach()
{
    // Stops one-shot effects as well, unlike the marker binding, which may let them finish.
    StopObject(m_handle);
}

// FXInheritUpdate

FXInheritUpdate::FXInheritUpdate(const FXHandle& handle, const FX_Transformer& transformer)
    : m_handle(handle), m_transformer(transformer)
{
}

bool FXInheritUpdate::Update(dca::Context& context, float dt)
{
    if (IsFXHandleDead(m_handle))
        return false;
    Math::Matrix43f transform;
    float length = 0.0f;
    float scale = 0.0f;
    if (m_transformer.GetTransform(&context, transform, length, scale))
    {
        // A frame without time passing keeps the velocity it had.
        if (dt > 0.0f)
        {
            const Math::Vector3f position = transform.Row(3);
            // The velocity comes from the marker's own path and not from where the object is. The
            // first update has no earlier position and only records one; a marker going from x = 1
            // to x = 3 in 0.5 s then gives 4 m/s.
            if (m_hasLastPosition)
                SetFXObjectVelocity(m_handle, (position - m_lastPosition) * (1.0f / dt));
            // Recorded only when time has passed, so a move made during a frame of zero length is
            // still part of the next velocity.
            m_lastPosition = position;
            m_hasLastPosition = true;
        }
        // The velocity is set before the placement, and visibility plays no part in this binding.
        if (FXObject* object = FXHandleGet(m_handle))
            object->SetAll(scale, transform, length);
    }
    RefreshObject(m_handle);
    return true;
}

void FXInheritUpdate::Detach()
{
    StopObject(m_handle);
}

// The command functions

template <class Binding>
bool fx_attach<Binding>::Precache(const dca::ActionCommand& command, const char* /*source*/)
{
    // There is no running call yet, so one is put together with just the command, which is what
    // reading the arguments needs.
    dca::CommandCall call;
    call.command = &command;
    const dca::Key name = dca::GetArgumentKey(call, kFXParamFx);
    FXManager* manager = FXManager::Instance();
    if (manager != nullptr && name.IsValid() && KeyText(name)[0] != '\0')
        manager->PrecacheType(KeyText(name));
    // A missing name or manager is no failure; there is simply nothing to load ahead.
    return true;
}

template <class Binding>
void fx_attach<Binding>::Execute(const dca::CommandCall& call, float lateness,
                                 dca::Context& context, dca::Data* /*data*/)
{
    constexpr bool kAttach = std::is_same_v<Binding, FXMarkerUpdate>;
    constexpr bool kOrphan = std::is_same_v<Binding, FXHolderUpdate>;
    FXManager* manager = FXManager::Instance();
    if (manager == nullptr || !context.IsActive())
        return;
    const bool suppressed = manager->IsAmbientSuppressed();
    // Under ambient suppression a density of 0 or 1 starts nothing. From 2 upwards the effect is
    // still created, and the spawn filter further down is then passed over.
    if (suppressed && manager->GetDensity() < kAmbientDensityLevel)
        return;
    // An orphan is never started for a hidden context. The other two kinds are created hidden and
    // keep their binding.
    if (kOrphan && !context.IsVisible())
        return;

    const dca::Key nameKey = dca::GetArgumentKey(call, kFXParamFx);
    const char* name = KeyText(nameKey);
    if (name[0] == '\0')
        return;
    // The cast also fails for a name that belongs to something other than an FXType, which is then
    // treated like an unknown effect.
    auto* type = dynamic_cast<FXType*>(manager->GetPreparedType(name));
    if (type == nullptr)
    {
        dbTracef("FXCommandFunction::Execute - '%s' pFXType is initially NULL", name);
        return;
    }
    // Asked of the type, before an object or any placement has been paid for.
    if (m_loopingOnly && !type->IsLooping())
        return;
    // A one-shot effect started late enough would already be over.
    if (lateness > 0.0f && !type->IsLooping() && type->GetDuration() <= lateness)
        return;

    FX_Transformer transformer;
    transformer.Parse(call, context);
    Math::Matrix43f transform;
    float length = 1.0f;
    float scale = 1.0f;
    // A missing marker doesn't stop the effect: it is reported and the effect starts at the origin
    // with length and scale 1. The following bindings try the markers again on each update.
    if (!transformer.GetTransform(&context, transform, length, scale))
    {
        const char* selfMarker = ArgumentText(call, kFXParamSelfMarker);
        const char* otherMarker = ArgumentText(call, kFXParamOtherMarker);
        dbTracef("fx_attach::Execute '%s': Object transform not set correctly.", name);
        dbTracef("    Context is '%s', selfMarkerName is '%s', otherMarkerName is '%s'",
                 context.GetName(), selfMarker[0] != '\0' ? selfMarker : "<none>",
                 otherMarker[0] != '\0' ? otherMarker : "<none>");
        transformer.DebugSpew();
        transform = Math::Matrix43f::Identity();
        length = 1.0f;
        scale = 1.0f;
    }

    // The filter judges the final placement, so it can only be asked once the transform is known.
    // It is skipped for calls with "spawn_offscreen" on.
    if (!IsFlagOn(call, kFXParamSpawnOffscreen) && !suppressed)
    {
        FXObjectManagerInterface::SpawnFilterInterface* filter =
            manager->GetObjectManager()->GetSpawnFilter();
        if (filter != nullptr && !filter->ShouldSpawn(type, transform, scale, length))
            return;
    }

    const FXHandle handle =
        manager->CreateObject(name, nullptr, transform, IsFlagOn(call, kFXParamReflectionOff));
    FXObject* object = FXHandleGet(handle);
    if (object == nullptr)
        return;
    // An object counts as looping unless its type clearly says otherwise, so a missing type or one
    // of another category is bound as looping.
    bool looping = true;
    if (!object->m_type)
    {
        dbTracef("FXCommandFunction::Execute - '%s' pFXType is NULL after ObjectCreate", name);
    }
    else if (object->m_type->GetTypeId() == kFXCategoryType)
    {
        const auto* created = dynamic_cast<const FXType*>(object->m_type.Get());
        looping = created == nullptr || created->IsLooping();
    }

    // Placement and visibility are set before the object is initialised, so that it starts from
    // its real position, scale and length.
    SetFXObjectTransform(handle, scale, transform, length);
    SetFXObjectVisible(handle, context.IsVisible());
    InitFXObject(handle);

    Binding* binding = nullptr;
    // Chosen at compile time, since each binding has a different constructor. The marker and
    // inherit kinds get a copy of the parsed transformer or its ids to work from; the holder needs
    // only the handle.
    if constexpr (kAttach)
        binding = new FXMarkerUpdate(handle, transformer, IsFlagOn(call, kFXParamStopWithMarker),
                                     context.IsVisible());
    else if constexpr (kOrphan)
        binding = new FXHolderUpdate(handle, context.IsVisible());
    else
        binding = new FXInheritUpdate(handle, transformer);
    if (context.AttachUpdateBinding(binding, looping))
        return;
    // Each failure is reported until the count reaches kBindFailureSpew. The failure that reaches
    // it also prints the muting note, and later ones are only counted.
    if (m_bindFailures < kBindFailureSpew)
    {
        dbTracef(
            "Unable to bind updater for fx [%s].  It could be looping in a fire-n-forget action.",
            name);
    }
    ++m_bindFailures;
    if (m_bindFailures == kBindFailureSpew)
        dbTracef("Muting spew of bind updater.  Fix art and re-test.");
}

// The template bodies are defined here and not in a header, so each binding kind needs its
// instantiation in this place; a new kind would not link without one.
template class fx_attach<FXMarkerUpdate>;
template class fx_attach<FXHolderUpdate>;
template class fx_attach<FXInheritUpdate>;

// Registration

bool RegisterFXCommandFunctions()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
        return false;
    g_attachId = database->RegisterFunction(kAttachName, new fx_attach_marker);
    g_orphanId = database->RegisterFunction(kOrphanName, new fx_attach_holder);
    g_inheritId = database->RegisterFunction(kInheritName, new fx_attach_inherit);
    // Succeeds only when all three ids are set. After a partial failure the functions that did
    // register stay so until UnregisterFXCommandFunctions is called.
    return g_attachId != 0 && g_orphanId != 0 && g_inheritId != 0;
}

void UnregisterFXCommandFunctions()
{
    if (CommandBPDatabase* database = CommandBPDatabase::Instance())
    {
        database->UnregisterFunction(kAttachName, g_attachId);
        database->UnregisterFunction(kOrphanName, g_orphanId);
        database->UnregisterFunction(kInheritName, g_inheritId);
    }
    // The ids are cleared even when the database has already gone, so none is used again after a
    // new registration.
    g_attachId = 0;
    g_orphanId = 0;
    g_inheritId = 0;
}
