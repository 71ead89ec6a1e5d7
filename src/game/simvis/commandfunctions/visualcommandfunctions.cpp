/*
 * Runs the commands that change an animator visual's occlusion and team colours or act on its
 * vehicle physics. Each one reads its arguments as keys, checks them and only then makes a single
 * call on the visual or the vehicle, so a command that gives up has changed nothing. The vehicle
 * commands keep their database ids and can be unregistered; the occlusion and team colour commands
 * are registered without keeping theirs.
 */
#include "game/simvis/commandfunctions/visualcommandfunctions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "engine/debug/trace.h"
#include "engine/math/matrix.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/vehiclephysics.h"
#include "shared/dataconditionaction/commandbpdatabase.h"

namespace SimVis
{
namespace
{
// The order is the argument order that SetTeamColour::Run reads by index: eight packed colours at
// 0 to 7, then the badge at 8 and the pattern at 9.
constexpr const char* kTeamColourParameters[] = {"primary_colour",
                                                 "primary_specular_gloss",
                                                 "secondary_colour",
                                                 "secondary_specular_gloss",
                                                 "tint_colour",
                                                 "tint_specular_gloss",
                                                 "extra_colour",
                                                 "extra_specular_gloss",
                                                 "badge",
                                                 "pattern"};
constexpr int32_t kTeamColourCount = 8;
constexpr const char* kOcclusionParameters[] = {"mode"};
constexpr const char* kRecoilParameters[] = {"marker", "strength"};
constexpr const char* kAccelParameters[] = {"acceleration_factor"};
constexpr float kLargestAccelFactor = 20.0f;

// Shares its indices with g_vehicleIds, and the registration relies on that order. An id of 0
// means not registered.
constexpr const char* kVehicleCommands[] = {"vehiclephysics_recoil",
                                            "vehiclephysics_set_accel_factor"};
int32_t g_vehicleIds[std::size(kVehicleCommands)] = {};
std::atomic<uint64_t> g_teamColours{0};

const char* TextOf(dca::Key key)
{
    const char* text = dca::GetString(key);
    return text != nullptr ? text : "";
}

// Takes eight bits at the shift and scales them to 0..1: 128 gives about 0.502. The clamp keeps
// rounding from passing 1 at 255.
float Channel(uint32_t packed, int shift)
{
    return std::clamp(static_cast<float>((packed >> shift) & 255u) * (1.0f / 255.0f), 0.0f, 1.0f);
}

const dca::Key& OcclusionVariable()
{
    // Made at the first call instead of during static initialization, then shared by setting and
    // removing.
    static const dca::Key key = dca::GetKey("unitOcclusionFlag");
    return key;
}
}  // namespace

// Occlusion

void ApplyOcclusion(AnimatorVisual& visual, const OcclusionSetting& setting)
{
    // The value is a float in the setting but a whole number for the visual; the cast drops any
    // fraction.
    visual.ApplyOcclusion({setting.renderClassIndex, setting.renderClass, setting.variable,
                           static_cast<int32_t>(setting.value)});
}

// "enemy" gives class 1 and value 9, "environment" class 2 and value 16. A mode outside the table
// keeps the setting's default class and value, yet the variable is filled in, so the caller still
// applies it.
OcclusionSetting OcclusionSettingOf(dca::Key mode)
{
    struct Mode
    {
        const char* name;
        int32_t renderClass;
        float value;
    };
    static constexpr Mode kModes[] = {
        {"self", 1, 3.0f}, {"ally", 1, 5.0f}, {"enemy", 1, 9.0f}, {"environment", 2, 16.0f}};
    OcclusionSetting setting;
    setting.variable = OcclusionVariable();
    for (const Mode& known : kModes)
    {
        if (mode == dca::GetKey(known.name))
        {
            setting.renderClass = known.renderClass;
            setting.value = known.value;
        }
    }
    return setting;
}

ApplyUnitOcclusionSetting::ApplyUnitOcclusionSetting()
    : AnimatorCommandFunction(kOcclusionParameters, false)
{
}

const char* ApplyUnitOcclusionSetting::GetParameterName(int32_t index) const
{
    // Checked before the base class is asked, so that the trace names this command and the caller
    // gets "" for a bad index.
    if (index < 0 || index >= GetParameterCount())
    {
        dbTracef("UNIT OCCLUSION -- Invalid parameter index [%d] for 'set_unit_occlusion'", index);
        return "";
    }
    return AnimatorCommandFunction::GetParameterName(index);
}

void ApplyUnitOcclusionSetting::Run(const dca::CommandCall& call, AnimatorVisual& visual)
{
    const dca::Key mode = dca::GetArgumentKey(call, 0);
    // A missing mode leaves the present occlusion alone, unlike an unknown one, which applies the
    // defaults.
    if (mode.IsValid())
    {
        ApplyOcclusion(visual, OcclusionSettingOf(mode));
    }
}

void RemoveUnitOcclusionSetting::Execute(const dca::CommandCall& /*call*/, float /*lateness*/,
                                         dca::Context& context, dca::Data* /*data*/)
{
    if (AnimatorVisual* visual = VisualOfContext(context))
    {
        // Removing is applying zeros: the same variable is written with 0 and the class goes back
        // to 0.
        ApplyOcclusion(*visual, {0, 0, OcclusionVariable(), 0.0f});
    }
}

// Team colour

SetTeamColour::SetTeamColour() : AnimatorCommandFunction(kTeamColourParameters, false) {}

const char* SetTeamColour::GetParameterName(int32_t index) const
{
    if (index < 0 || index >= GetParameterCount())
    {
        dbTracef("TEAM COLOUR OVERRIDE -- Invalid parameter index [%d] for 'set_team_colour'",
                 index);
        return "";
    }
    return AnimatorCommandFunction::GetParameterName(index);
}

// All ten arguments are needed. The record is filled locally and reaches the visual only at the
// end, so one invalid argument leaves the earlier colours whole.
void SetTeamColour::Run(const dca::CommandCall& call, AnimatorVisual& visual)
{
    AnimatorVisual::TeamColourRecord record;
    for (int32_t i = 0; i < kTeamColourCount; ++i)
    {
        const dca::Key argument = dca::GetArgumentKey(call, i);
        if (!argument.IsValid())
        {
            return;
        }
        // Unsigned, so a colour with its top bit set shifts down without sign bits. The highest
        // byte becomes the first component: 0x80FF0000 gives about (0.502, 1, 0, 0).
        const auto packed = static_cast<uint32_t>(dca::KeyToInt(argument));
        record.colours[i] = {Channel(packed, 24), Channel(packed, 16), Channel(packed, 8),
                             Channel(packed, 0)};
    }
    const dca::Key badge = dca::GetArgumentKey(call, kTeamColourCount);
    const dca::Key pattern = dca::GetArgumentKey(call, kTeamColourCount + 1);
    if (!badge.IsValid() || !pattern.IsValid())
    {
        return;
    }
    record.set = true;
    record.badge = TextOf(badge);
    record.pattern = TextOf(pattern);
    visual.SetTeamColour(record, Dictionary::Key::INVALID);
    g_teamColours.fetch_add(1, std::memory_order_relaxed);
}

uint64_t GetTeamColourCount()
{
    return g_teamColours.load(std::memory_order_relaxed);
}

// Vehicle physics

const char* VehiclePhysicsRecoil::GetParameterName(int32_t index) const
{
    // A bad index gives null here, not "" as for the occlusion and team colour commands.
    return index >= 0 && index < GetParameterCount() ? kRecoilParameters[index] : nullptr;
}

void VehiclePhysicsRecoil::Execute(const dca::CommandCall& call, float /*lateness*/,
                                   dca::Context& context, dca::Data* /*data*/)
{
    AnimatorVisual* visual = VisualOfContext(context);
    VehiclePhysics* vehicle = visual != nullptr ? visual->GetVehiclePhysics() : nullptr;
    if (vehicle == nullptr)
    {
        return;
    }
    const dca::Key markerName = dca::GetArgumentKey(call, 0);
    // The name is tried as a marker first and as a target only if that fails. One of the two
    // numbers is therefore negative in the transform call below, and the command ends when both
    // are.
    const int32_t marker = context.FindMarker(TextOf(markerName));
    const int32_t target = marker < 0 ? context.FindTargetId(markerName) : -1;
    if (marker < 0 && target < 0)
    {
        return;
    }
    Math::Matrix43f at;
    if (!context.GetTargetMarkerTransform(target, marker, at))
    {
        return;
    }
    const float strength = dca::KeyToFloat(dca::GetArgumentKey(call, 1));
    // Zero would push nothing, and NaN or infinity must not get into the vehicle's motion. A
    // negative strength is passed on.
    if (strength == 0.0f || !std::isfinite(strength))
    {
        return;
    }
    // Away from the point, along the ground.
    Math::Vector3f away = vehicle->GetWorldTransform().Row(3) - at.Row(3);
    // Flattened before the length is taken, so a height difference does not weaken the push. An
    // offset of (3, 2, 4) becomes (3, 0, 4) with length 5 and direction (0.6, 0, 0.8).
    away.y = 0.0f;
    const float length = Math::Length(away);
    // A point straight above or below the vehicle leaves no direction, so there is no push and no
    // division by zero.
    if (length > 0.0f)
    {
        vehicle->Push(away * (1.0f / length), strength);
    }
}

VehiclePhysicsSetAccelFactor::VehiclePhysicsSetAccelFactor()
    : AnimatorCommandFunction(kAccelParameters, false)
{
}

void VehiclePhysicsSetAccelFactor::Run(const dca::CommandCall& call, AnimatorVisual& visual)
{
    const float factor = dca::KeyToFloat(dca::GetArgumentKey(call, 0));
    VehiclePhysics* vehicle = visual.GetVehiclePhysics();
    // The finite test has to come before the clamp, which would let NaN through and turn infinity
    // into the limit. A factor of 0 changes nothing.
    if (factor == 0.0f || !std::isfinite(factor) || vehicle == nullptr)
    {
        return;
    }
    // Limited on both sides: 35 becomes 20 and -35 becomes -20.
    vehicle->SetAccelerationFactor(std::clamp(factor, -kLargestAccelFactor, kLargestAccelFactor));
}

// Registration

bool RegisterVehiclePhysicsCommandFunctions()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
    {
        return false;
    }
    // Runs only once a database is known, so a failed call leaves the kept ids as they were.
    UnregisterVehiclePhysicsCommandFunctions();
    g_vehicleIds[0] = database->RegisterFunction(kVehicleCommands[0], new VehiclePhysicsRecoil());
    g_vehicleIds[1] =
        database->RegisterFunction(kVehicleCommands[1], new VehiclePhysicsSetAccelFactor());
    return true;
}

void UnregisterVehiclePhysicsCommandFunctions()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    for (size_t i = 0; i < std::size(g_vehicleIds); ++i)
    {
        if (database != nullptr && g_vehicleIds[i] != 0)
        {
            database->UnregisterFunction(kVehicleCommands[i], g_vehicleIds[i]);
        }
        // Cleared even when there was no database to tell, so a repeated call finds nothing to
        // unregister.
        g_vehicleIds[i] = 0;
    }
}

bool RegisterUnitOcclusionCommandFunctions()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    // Tested before the functions are allocated, so nothing is created that no database would
    // take.
    if (database == nullptr)
    {
        return false;
    }
    database->RegisterFunction("set_unit_occlusion", new ApplyUnitOcclusionSetting());
    database->RegisterFunction("remove_unit_occlusion", new RemoveUnitOcclusionSetting());
    return true;
}

bool RegisterTeamColourCommandFunction()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
    {
        return false;
    }
    database->RegisterFunction("set_team_colour", new SetTeamColour());
    return true;
}
}  // namespace SimVis
