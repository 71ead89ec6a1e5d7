/*
 * Works out where a cinematic's camera stands and what lens it has, both live during playback and
 * as a still for the start or end. UpdateAt picks a running camera instance by name, evaluates its
 * lens and transform controllers at the given time, updates the shadow overrides on request and
 * then hands the camera to the listener. The still functions need no player: they take the camera
 * name from the first or last cut key and evaluate that stream directly. Both paths share the same
 * lens limits, placement by a base transform and case-blind name comparison.
 */
#include "game/nis/cinematiccamera.h"

#include <algorithm>
#include <cmath>

#include "engine/base/asciicase.h"
#include "engine/math/transform.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/controller.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/stream.h"

namespace NIS
{
namespace
{
// Controller slots in a camera stream's info; each is read as a float controller.
constexpr uint32_t kFovSlot = 1;
constexpr uint32_t kNearSlot = 2;
constexpr uint32_t kFarSlot = 3;
constexpr uint32_t kNearShadowStart = 4;
constexpr uint32_t kNearShadowEnd = 5;
constexpr uint32_t kFarShadowStart = 6;
constexpr uint32_t kFarShadowEnd = 7;
// One above the near limit, so that the far plane still has room when the near plane sits at its
// maximum.
constexpr float kMaxFar = CinematicCamera::kMaxNear + 1.0f;

const FloatController* FloatSlot(const StreamInfo& info, uint32_t slot)
{
    // The cast gives null both for an empty slot and for a controller of another type, so callers
    // treat the two alike.
    return dynamic_cast<const FloatController*>(info.GetController(slot));
}

float FloatAt(const StreamInfo& info, uint32_t slot, float t, float fallback)
{
    const FloatController* c = FloatSlot(info, slot);
    return c != nullptr ? c->Evaluate(t) : fallback;
}

// Sets the lens of `info` at `t` on `camera`.
void ApplyLens(const StreamInfo& info, float t, float minNear, Math::Camera& camera)
{
    // A missing controller keeps the camera's present value, which is still clamped. The camera
    // stores its field of view in radians while the controllers and limits use degrees, hence the
    // division here and the multiplication below.
    const CameraLens lens =
        ClampLens(FloatAt(info, kFovSlot, t, camera.GetFOV() / CinematicCamera::kDegreesToRadians),
                  FloatAt(info, kNearSlot, t, camera.GetNearDistance()),
                  FloatAt(info, kFarSlot, t, camera.GetFarDistance()), minNear);
    camera.SetFOV(lens.fovDegrees * CinematicCamera::kDegreesToRadians);
    camera.SetNearFarDistances(lens.nearDistance, lens.farDistance);
}

// The transform of `stream` at `t`; false without a transform controller.
bool PlaceCamera(const Stream& stream, float t, const Math::Matrix43f& base, Math::Camera& camera)
{
    const TransformController* transform = stream.GetTransformController();
    if (transform == nullptr)
    {
        return false;
    }
    Math::Matrix43f local;
    transform->Evaluate(t, local);
    camera.SetTransform(PlaceTransform(local, base));
    return true;
}

// The result points into the cinematic's own lists, so it must not be kept across AddStream, which
// may move them.
const Cinematic::StreamList* KindStreams(const Cinematic& cinematic, StreamKind kind)
{
    const Dictionary::Key key = StreamKindKey(kind);
    for (const Cinematic::KindList& list : cinematic.GetKindLists())
    {
        if (list.first == key)
        {
            return &list.second;
        }
    }
    return nullptr;
}

bool CameraAt(const Cinematic& cinematic, bool atEnd, const Math::Matrix43f& base,
              Math::Camera& camera)
{
    const Cinematic::StreamList* cuts = KindStreams(cinematic, StreamKind::CameraCut);
    // Without a cut stream there is no answer, even if the cinematic has cameras.
    if (cuts == nullptr || cuts->empty())
    {
        return false;
    }
    const Cinematic::StreamList* cameras = KindStreams(cinematic, StreamKind::Camera);
    const Stream* firstCamera =
        cameras != nullptr && !cameras->empty() ? cameras->front() : nullptr;

    std::string name;
    const Controller* cutController = cuts->front()->GetInfo()->GetController(0);
    const Channel* channel = cutController != nullptr ? cutController->GetChannel() : nullptr;
    // Keys are sorted by time, so index 0 is the earliest cut and the last index the latest. The
    // first camera's name stands in only when there are no keys; a key that names no camera makes
    // the function fail below.
    if (channel != nullptr && channel->GetKeyCount() > 0)
    {
        const size_t index = atEnd ? channel->GetKeyCount() - 1 : 0;
        if (const auto* cut = dynamic_cast<const EventCameraCut*>(channel->GetKey(index)))
        {
            name = cut->cameraName;
        }
    }
    else if (firstCamera != nullptr)
    {
        name = firstCamera->GetInfo()->GetName();
    }
    if (name.empty() || firstCamera == nullptr)
    {
        return false;
    }
    // A cut to a name no camera has falls back to the first camera; if several share the name, the
    // first in the list wins.
    const Stream* chosen = firstCamera;
    for (const Stream* stream : *cameras)
    {
        if (SameNameIgnoringCase(stream->GetInfo()->GetName(), name))
        {
            chosen = stream;
            break;
        }
    }
    const float t = atEnd ? cinematic.GetEndTime() : cinematic.GetStartTime();
    // Placing comes before the lens, so a failure leaves the caller's camera unchanged.
    if (!PlaceCamera(*chosen, t, base, camera))
    {
        return false;
    }
    ApplyLens(*chosen->GetInfo(), t, 1.0f, camera);
    return true;
}
}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return base::EqualsNoCase(a, b);
}

// Limits the near distance first, because the far distance is judged against the result. A near of
// 5 with a far of 3 gives a far of 6, and an infinite far also becomes near plus 1, not the
// maximum. A field of view that is not finite takes the minimum.
CameraLens ClampLens(float fovDegrees, float nearDistance, float farDistance, float minNear)
{
    CameraLens lens;
    lens.fovDegrees = std::isfinite(fovDegrees)
                          ? std::clamp(fovDegrees, CinematicCamera::kMinFovDegrees,
                                       CinematicCamera::kMaxFovDegrees)
                          : CinematicCamera::kMinFovDegrees;
    // NaN fails every comparison and so takes the least distance.
    lens.nearDistance =
        nearDistance >= minNear ? std::min(nearDistance, CinematicCamera::kMaxNear) : minNear;
    lens.farDistance = farDistance > lens.nearDistance && std::isfinite(farDistance)
                           ? std::min(farDistance, kMaxFar)
                           : lens.nearDistance + 1.0f;
    return lens;
}

// Applies `local` first and `base` second. The three axis rows go through the base's 3x3 part
// alone, so its translation does not disturb them, while the position row goes through the whole
// base.
Math::Matrix4f PlaceTransform(const Math::Matrix43f& local, const Math::Matrix43f& base)
{
    const Math::Matrix33f b = base.Get33();
    Math::Matrix4f out;
    for (int i = 0; i < 3; ++i)
    {
        const Math::Vector3f row = Math::Vector3RotateBy(local.Row(i), b);
        out.m[i][0] = row.x;
        out.m[i][1] = row.y;
        out.m[i][2] = row.z;
        out.m[i][3] = 0.0f;
    }
    const Math::Vector3f p = Math::TransformPoint43(local.Row(3), base);
    out.m[3][0] = p.x;
    out.m[3][1] = p.y;
    out.m[3][2] = p.z;
    out.m[3][3] = 1.0f;
    return out;
}

// `object` is handed back as the listener's first argument and is not owned here. A null function
// switches UpdateAt off.
void CinematicCamera::SetUpdateListener(void* object, CinematicCameraListener function)
{
    listenerObject_ = object;
    listener_ = function;
}

// Only stores the name; whether such a camera is running is settled at each update, so a cut may
// be set before its camera's instance exists.
bool CinematicCamera::SetCutTarget(std::string_view name)
{
    if (owner_ == nullptr)
    {
        return false;
    }
    cutTarget_ = name;
    return true;
}

// Needs a non-null owner, which UpdateAt checks first. The scratch list is a member refilled on
// each call.
StreamInstance* CinematicCamera::FindLiveInstance()
{
    scratch_.clear();
    owner_->GetInstances(StreamKindKey(StreamKind::Camera), scratch_);
    if (scratch_.empty())
    {
        return nullptr;
    }
    // An override replaces the cut target outright: if no instance matches it, the first instance
    // is used and the cut target is not tried.
    const std::string& name = overrideName_.empty() ? cutTarget_ : overrideName_;
    if (!name.empty())
    {
        for (StreamInstance* instance : scratch_)
        {
            const Stream* stream = instance->GetStream();
            if (stream != nullptr && SameNameIgnoringCase(stream->GetInfo()->GetName(), name))
            {
                return instance;
            }
        }
    }
    return scratch_.front();
}

void CinematicCamera::UpdateAt(float time, bool applyShadows)
{
    // Nobody renders through the camera without a listener to hand it to.
    if (listener_ == nullptr || owner_ == nullptr)
    {
        return;
    }
    StreamInstance* instance = FindLiveInstance();
    if (instance == nullptr || instance->GetStream() == nullptr)
    {
        return;
    }
    const Stream& stream = *instance->GetStream();
    ApplyLens(*stream.GetInfo(), time, kMinNear, *this);
    // The result is ignored on purpose of flow: without a transform controller the camera keeps
    // its last transform, and the new lens still reaches the listener.
    PlaceCamera(stream, time, base_, *this);
    if (applyShadows && shadows_ != nullptr)
    {
        // Cleared first so that an entry whose start or end controller is missing does not keep
        // the override of an earlier update.
        ClearShadowOverrides();
        const StreamInfo& info = *stream.GetInfo();
        const uint32_t pairs[2][2] = {{kNearShadowStart, kNearShadowEnd},
                                      {kFarShadowStart, kFarShadowEnd}};
        for (int32_t entry = 0; entry < 2; ++entry)
        {
            const FloatController* start = FloatSlot(info, pairs[entry][0]);
            const FloatController* end = FloatSlot(info, pairs[entry][1]);
            if (start != nullptr && end != nullptr)
            {
                // Entry 0 takes the near pair and entry 1 the far pair. The end value is held to
                // at least 1, so 0.25 is passed on as 1.
                shadows_->SetShadowOverride(entry, start->Evaluate(time),
                                            std::max(end->Evaluate(time), 1.0f));
            }
        }
    }
    // Called last, so the listener sees the new lens, placement and shadow overrides together.
    listener_(listenerObject_, *this);
}

void CinematicCamera::ClearShadowOverrides()
{
    if (shadows_ != nullptr)
    {
        shadows_->ClearShadowOverride(0);
        shadows_->ClearShadowOverride(1);
    }
}

bool CameraAtStart(const Cinematic& cinematic, const Math::Matrix43f& base, Math::Camera& camera)
{
    return CameraAt(cinematic, false, base, camera);
}

// With cuts at 0 and 6 seconds and an end time of 10, this evaluates the camera named by the
// second cut at 10, not at the time of the cut.
bool CameraAtEnd(const Cinematic& cinematic, const Math::Matrix43f& base, Math::Camera& camera)
{
    return CameraAt(cinematic, true, base, camera);
}
}  // namespace NIS
