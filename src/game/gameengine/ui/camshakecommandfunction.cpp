/*
 * Turns one "camshake" command into one call of the camera manager. Execute looks its arguments up
 * by name, takes the shake's centre from a marker of the context and goes on only when all four
 * numbers pass its test. Register and Unregister hand just the command's name to SimVis.
 */
#include "game/gameengine/ui/camshakecommandfunction.h"

#include "engine/debug/trace.h"
#include "game/simvis/simvis.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
constexpr const char* kParameters[CamShakeCommandFunction::kParameterCount] = {
    "duration", "target", "intensity", "radius", "falloff"};

// An absent argument reads as 0, which Execute's test then refuses, so absence needs no check of
// its own.
float Number(const CamShakeCommandFunction::Arguments& arguments, const char* name)
{
    const auto found = arguments.find(name);
    return found != arguments.end() ? dca::KeyToFloat(found->second) : 0.0f;
}
}  // namespace

const char* CamShakeCommandFunction::GetParameterName(int32_t index)
{
    return index >= 0 && index < kParameterCount ? kParameters[index] : nullptr;
}

bool CamShakeCommandFunction::Execute(const Arguments& arguments, dca::Context* context) const
{
    if (context == nullptr)
    {
        return false;
    }
    const auto target = arguments.find("target");
    const int32_t marker = context->FindMarker(
        dca::GetString(target != arguments.end() ? target->second : dca::Key::INVALID));
    // An unknown marker (-1) answers the context's own transform.
    Math::Matrix43f at = Math::Matrix43f::Identity();
    context->GetMarkerTransform(marker, at);
    // Row 3 of the transform is its position.
    const Math::Vector3f centre = at.Row(3);
    const float duration = Number(arguments, "duration");
    const float intensity = Number(arguments, "intensity");
    const float radius = Number(arguments, "radius");
    const float falloff = Number(arguments, "falloff");
    // The negated form refuses NaN as well, since every comparison with NaN is false. Duration 2,
    // intensity 1, radius 0 and falloff 5 fail on the radius.
    if (!(duration > 0.0f && intensity > 0.0f && radius > 0.0f && falloff > 0.0f))
    {
        dbTracef(
            "camshake event parameters missing. 'camshake_duration','camshake_intensity',"
            "'camshake_radius', and 'camshake_falloff' required");
        return false;
    }
    // Without a camera manager nothing shakes, yet the command still answers true.
    if (ra::CameraManager* manager = ra::CameraManager::Instance())
    {
        manager->Shake(duration, centre, intensity, radius, falloff);
    }
    return true;
}

bool CamShakeCommandFunction::Register()
{
    return SimVis::RegisterCommandFunction(kName);
}

bool CamShakeCommandFunction::Unregister()
{
    return SimVis::UnregisterCommandFunction(kName);
}
