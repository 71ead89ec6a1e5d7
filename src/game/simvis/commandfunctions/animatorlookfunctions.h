#pragma once

// The commands that change how an animator visual looks or is kept: orphan on death, forced
// updates, highlight, camouflage, translucency, scale, material parameters driven by a bone or
// over time, and the object scars. All act only in an animator's context. Main thread.

#include <cstdint>
#include <string>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "game/simvis/dcacommandfunctions.h"

namespace SimVis
{
// A float material parameter of the visual's attachments animated over time.
class AnimatedTypeUpdater final : public dca::Context::UpdateBinding
{
public:
    enum Type : int32_t
    {
        kCycle = 0,       // triangle wave 0 -> multiplier -> 0, one period per duration
        kRestart = 1,     // saw tooth 0 -> multiplier
        kLinearDown = 2,  // multiplier -> 0, then 0
        kConstant = 3,    // multiplier (a duration below 0.001)
    };
    AnimatedTypeUpdater(Type type, float duration, float multiplier, Dictionary::Key parameter,
                        Dictionary::Key material);
    bool Update(dca::Context& context, float dt) override;
    // The byte enables (non-zero) or freezes the animation.
    void SetOption(uint8_t option) override { m_enabled = option != 0; }
    void Stop() override {}
    Type GetType() const { return m_type; }

private:
    float Value(float dt);

    float m_duration;
    float m_multiplier;
    float m_time = 0.0f;
    bool m_enabled = true;
    bool m_rising = true;
    Type m_type;
    Dictionary::Key m_parameter;
    Dictionary::Key m_material;
};

// "animator_set_orphan_on_death": the visual stays behind when its entity dies.
class AnimatorSetOrphanOnDeathFunction final : public AnimatorCommandFunction
{
public:
    AnimatorSetOrphanOnDeathFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};
// "animator_forceupdate": "enable" ("true": updated even out of view).
class AnimatorForceUpdateFunction final : public AnimatorCommandFunction
{
public:
    AnimatorForceUpdateFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};
// "animator_highlight": "enable" ("on"), the diffuse and the specular R, G, B (0..255 each);
// nothing unless all six colour channels are given.
class AnimatorHighlightFunction final : public AnimatorCommandFunction
{
public:
    AnimatorHighlightFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};
// "animator_camouflage": "enable" ("true": the terrain tile technique).
class AnimatorCamouflageFunction final : public AnimatorCommandFunction
{
public:
    AnimatorCamouflageFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};
// "animator_bind_material_param_to_bone": "materialName", "paramName", "boneName",
// "boneComponent", "multiplier".
class AnimatorBindMaterialParamToBoneFunction final : public AnimatorCommandFunction
{
public:
    AnimatorBindMaterialParamToBoneFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};
// "animator_bind_material_param_to_time": "materialName", "paramName", "duration",
// "animated_type" ("cycle", "restart", "linear_down"), "multiplier".
class AnimatorBindMaterialParamToTimeFunction final : public AnimatorCommandFunction
{
public:
    AnimatorBindMaterialParamToTimeFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};
// "animator_object_scar": "Scar Mask Name", "Scar Size": read, no further effect.
class AnimatorObjectScarFunction final : public AnimatorCommandFunction
{
public:
    AnimatorObjectScarFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};
// "trigger_object_scar": "weapon_munition": starts the munition's object-scar action.
class TriggerObjectScarFunction final : public AnimatorCommandFunction
{
public:
    TriggerObjectScarFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};
// "animator_scale": "scale".
class AnimatorScaleFunction final : public AnimatorCommandFunction
{
public:
    AnimatorScaleFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};
// "set_translucent": render class 8 and the unit alpha technique.
class SetTranslucentFunction final : public AnimatorCommandFunction
{
public:
    SetTranslucentFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};

// The action name trigger_object_scar starts for a munition.
std::string ObjectScarActionName(const char* munition);
}  // namespace SimVis
