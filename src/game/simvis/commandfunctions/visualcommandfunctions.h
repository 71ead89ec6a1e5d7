#pragma once

// The animator commands that set how a visual looks and drives: its team colours
// ("set_team_colour"), how the unit shows behind other objects ("set_unit_occlusion",
// "remove_unit_occlusion") and its vehicle hull ("vehiclephysics_recoil",
// "vehiclephysics_set_accel_factor"). Each acts on the visual of an animator context only;
// numbers in arguments are read in the "C" locale. Main thread.

#include <cstdint>

#include "engine/util/dcakey.h"
#include "game/simvis/dcacommandfunctions.h"

class AnimatorVisual;

namespace SimVis
{
// How a unit shows behind other objects: a render class of the visual and the value of its
// variable "unitOcclusionFlag".
struct OcclusionSetting
{
    int32_t renderClassIndex = 0;
    int32_t renderClass = 0;
    dca::Key variable;
    float value = 0.0f;
};
// The render class, then the variable (on every attachment that has it).
void ApplyOcclusion(AnimatorVisual& visual, const OcclusionSetting& setting);
// The setting of a mode: "self" (1, 3), "ally" (1, 5), "enemy" (1, 9), "environment" (2, 16),
// anything else (0, 0).
OcclusionSetting OcclusionSettingOf(dca::Key mode);

// "set_team_colour": eight packed colours, top byte first (primary, its specular gloss, secondary,
// tint, extra, each with its gloss), "badge" and "pattern"; any of them missing changes
// nothing.
class SetTeamColour final : public AnimatorCommandFunction
{
public:
    SetTeamColour();
    // Beyond the parameters: traced, "".
    const char* GetParameterName(int32_t index) const override;

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override;
};

// "set_unit_occlusion": "mode"; none does nothing.
class ApplyUnitOcclusionSetting final : public AnimatorCommandFunction
{
public:
    ApplyUnitOcclusionSetting();
    // Beyond the parameters: traced, "".
    const char* GetParameterName(int32_t index) const override;

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override;
};

// "remove_unit_occlusion": back to render class 0 and value 0.
class RemoveUnitOcclusionSetting final : public dca::CommandFunction
{
public:
    int32_t GetParameterCount() const override { return 0; }
    const char* GetParameterName(int32_t /*index*/) const override { return nullptr; }
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
};

// "vehiclephysics_recoil": "marker" (a marker of the context, else a target's own transform),
// "strength"; the hull is kicked away from that point.
class VehiclePhysicsRecoil final : public dca::CommandFunction
{
public:
    int32_t GetParameterCount() const override { return 2; }
    // Null beyond the parameters.
    const char* GetParameterName(int32_t index) const override;
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
};

// "vehiclephysics_set_accel_factor": "acceleration_factor", clamped to -20..20; 0 changes
// nothing.
class VehiclePhysicsSetAccelFactor final : public AnimatorCommandFunction
{
public:
    VehiclePhysicsSetAccelFactor();

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override;
};

// Team colours "set_team_colour" applied since the process began (the presentation line's count).
uint64_t GetTeamColourCount();

// The vehicle commands (ids kept), the occlusion commands and the team colour command with the
// command blueprint database; each false without one.
bool RegisterVehiclePhysicsCommandFunctions();
bool RegisterUnitOcclusionCommandFunctions();
bool RegisterTeamColourCommandFunction();
// The vehicle commands by their kept ids.
void UnregisterVehiclePhysicsCommandFunctions();
}  // namespace SimVis
