/*
 * Turns an atmosphere stream into calls on the scene's atmosphere and on the player, once for each
 * new frame. Curves are sampled at the frame time and written straight through, while events are
 * taken from the window between the previous frame and this one. A seek has no path of its own: it
 * builds a step whose window opens at -1 and sends it through the normal update. Nothing is
 * remembered between steps, so the result depends only on the step passed in.
 */
#include "game/nis/executors/atmosphereexecutor.h"

#include <cstring>

#include "game/nis/atmosphereservices.h"
#include "game/nis/channel.h"
#include "game/nis/controller.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/streams/kindstreams.h"

namespace NIS
{
namespace
{
// The properties by their index in the stream's slots.
enum Property : int32_t
{
    // These values index the stream's property slots, so they must stay in step with its
    // numbering. 10 and 13 to 19 are left out because nothing here reads them.
    kSunColour = 0,
    kSunIntensity = 1,
    kShadowIntensity = 2,
    kSunInclination = 3,
    kSunDeclination = 4,
    kSkyRotation = 5,
    kSkyScale = 6,
    kDesaturation = 7,
    kExposureLow = 8,
    kExposureHigh = 9,
    kFogTowardsStart = 11,
    kFogTowardsEnd = 12,
    kFogGradient = 20,
    kWaterReflection = 21,
    kKeyValue = 22,
};

const FloatController* Curve(const AtmosphereStreamInfo& info, Property property)
{
    // The cast gives null both for an empty slot and for a controller of another type, so callers
    // need one test only.
    return dynamic_cast<const FloatController*>(info.GetPropertyController(property));
}

const Channel* Events(const AtmosphereStreamInfo& info, Property property)
{
    const Controller* controller = info.GetPropertyController(property);
    return controller != nullptr ? controller->GetChannel() : nullptr;
}

// Calls `apply` with every event of the step's window in the channel.
template <class Apply>
void ForEachStepEvent(const Channel* channel, const UpdateInfo& step, Apply apply)
{
    // The cursor starts over on each call, so the search relies on the step's times alone and a
    // seek needs no reset.
    int32_t cursor = -1;
    int32_t first = -1;
    int32_t last = -1;
    if (channel == nullptr || !FindStepEvents(*channel, step, cursor, first, last))
    {
        return;
    }
    // `last` is inclusive: first 2 and last 4 hand over three events, in channel order.
    for (int32_t i = first; i <= last; ++i)
    {
        apply(channel->KeyAt(static_cast<size_t>(i)));
    }
}
}  // namespace

// Reads `atmosphere_` without a test, so the caller must have checked it for null.
void AtmosphereExecutor::ApplyCurves(const AtmosphereStreamInfo& info, float time) const
{
    SceneAtmosphere& a = *atmosphere_;
    if (const auto* colour =
            dynamic_cast<const ColourController*>(info.GetPropertyController(kSunColour)))
    {
        a.SetSunColour(colour->Evaluate(time));
    }
    // A property without a curve is skipped, which leaves the scene's current value untouched.
    const auto apply = [&](Property property, void (SceneAtmosphere::*set)(float))
    {
        if (const FloatController* curve = Curve(info, property))
        {
            (a.*set)(curve->Evaluate(time));
        }
    };
    apply(kSunIntensity, &SceneAtmosphere::SetSunIntensity);
    apply(kShadowIntensity, &SceneAtmosphere::SetShadowIntensity);
    const FloatController* inclination = Curve(info, kSunInclination);
    const FloatController* declination = Curve(info, kSunDeclination);
    // One setter takes both angles, so a stream that animates only one of them does not move the
    // sun.
    if (inclination != nullptr && declination != nullptr)
    {
        a.SetSunDirection(inclination->Evaluate(time), declination->Evaluate(time));
    }
    apply(kSkyRotation, &SceneAtmosphere::SetSkyRotation);
    apply(kSkyScale, &SceneAtmosphere::SetSkyScale);
    apply(kDesaturation, &SceneAtmosphere::SetDesaturation);
    apply(kExposureLow, &SceneAtmosphere::SetExposureLow);
    apply(kExposureHigh, &SceneAtmosphere::SetExposureHigh);
    apply(kFogTowardsStart, &SceneAtmosphere::SetFogTowardsStart);
    apply(kFogTowardsEnd, &SceneAtmosphere::SetFogTowardsEnd);
}

void AtmosphereExecutor::ApplyEvents(const AtmosphereStreamInfo& info, const UpdateInfo& step) const
{
    // The channels are handled one after another, not merged by time: the window's fog events all
    // come before its water events, and those before its key values.
    ForEachStepEvent(Events(info, kFogGradient), step,
                     [&](const Event& event)
                     {
                         const auto* fog = dynamic_cast<const EventFog*>(&event);
                         if (fog != nullptr && atmosphere_ != nullptr)
                         {
                             atmosphere_->SetFogGradient(*fog);
                         }
                     });
    ForEachStepEvent(Events(info, kWaterReflection), step,
                     [&](const Event& event)
                     {
                         const auto* flag = dynamic_cast<const EventBool*>(&event);
                         if (flag != nullptr && atmosphere_ != nullptr)
                         {
                             atmosphere_->SetWaterReflection(flag->value);
                         }
                     });
    // Keys and values are dictionary keys, so they are turned back into text to be compared. Pairs
    // with another key, or a value other than "on" and "off", do nothing.
    const Dictionary& words = NISDictionary();
    ForEachStepEvent(
        Events(info, kKeyValue), step,
        [&](const Event& event)
        {
            const auto* pair = dynamic_cast<const EventKeyValue*>(&event);
            if (pair == nullptr || std::strcmp(words.GetString(pair->key), "nismode") != 0)
            {
                return;
            }
            const char* value = words.GetString(pair->value);
            if (std::strcmp(value, "on") == 0)
            {
                player_.RaiseCinematicMode();
            }
            else if (std::strcmp(value, "off") == 0)
            {
                player_.LowerCinematicMode();
            }
        });
}

void AtmosphereExecutor::Update(const UpdateInfo& info, StreamInstance& instance)
{
    const Stream* stream = instance.GetStream();
    const auto* atmosphere =
        dynamic_cast<const AtmosphereInstance*>(&instance) != nullptr && stream != nullptr
            ? dynamic_cast<const AtmosphereStreamInfo*>(stream->GetInfo())
            : nullptr;
    // Steps that fall between two frames change nothing, since curves and events both work on
    // frame times.
    if (atmosphere == nullptr || !info.newFrame)
    {
        return;
    }
    // Key values steer the player even without a scene atmosphere.
    if (atmosphere_ != nullptr)
    {
        ApplyCurves(*atmosphere, info.frameTime);
    }
    ApplyEvents(*atmosphere, info);
}

void AtmosphereExecutor::SetTime(float time, StreamInstance& instance)
{
    // With the previous frame time at -1 the window reaches back before time 0. A seek to 5 with
    // "on" at 1 and "off" at 3 therefore raises cinematic mode and then lowers it.
    UpdateInfo seek;
    seek.previousTime = -1.0f;
    seek.time = -1.0f;
    seek.previousFrameTime = -1.0f;
    seek.frameTime = time;
    seek.frameRate = player_.GetFrameRate();
    seek.frameFraction = 0.0f;
    seek.newFrame = true;
    Update(seek, instance);
}
}  // namespace NIS
