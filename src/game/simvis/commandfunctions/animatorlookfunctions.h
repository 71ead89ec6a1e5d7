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

// Declares a command class of this file: its constructor and the call.
#define AFL2_ANIMATOR_LOOK_COMMAND(Name)                      \
    class Name final : public AnimatorCommandFunction         \
    {                                                         \
    public:                                                   \
        Name();                                               \
                                                              \
    private:                                                  \
        void RunInContext(const AnimatorCall& call) override; \
    }

// "animator_set_orphan_on_death": the visual stays behind when its entity dies.
AFL2_ANIMATOR_LOOK_COMMAND(AnimatorSetOrphanOnDeathFunction);
// "animator_forceupdate": "enable" ("true": updated even out of view).
AFL2_ANIMATOR_LOOK_COMMAND(AnimatorForceUpdateFunction);
// "animator_highlight": "enable" ("on"), the diffuse and the specular R, G, B (0..255 each);
// nothing unless all six colour channels are given.
AFL2_ANIMATOR_LOOK_COMMAND(AnimatorHighlightFunction);
// "animator_camouflage": "enable" ("true": the terrain tile technique).
AFL2_ANIMATOR_LOOK_COMMAND(AnimatorCamouflageFunction);
// "animator_bind_material_param_to_bone": "materialName", "paramName", "boneName",
// "boneComponent", "multiplier".
AFL2_ANIMATOR_LOOK_COMMAND(AnimatorBindMaterialParamToBoneFunction);
// "animator_bind_material_param_to_time": "materialName", "paramName", "duration",
// "animated_type" ("cycle", "restart", "linear_down"), "multiplier".
AFL2_ANIMATOR_LOOK_COMMAND(AnimatorBindMaterialParamToTimeFunction);
// "animator_object_scar": "Scar Mask Name", "Scar Size": read, no further effect.
AFL2_ANIMATOR_LOOK_COMMAND(AnimatorObjectScarFunction);
// "trigger_object_scar": "weapon_munition": starts the munition's object-scar action.
AFL2_ANIMATOR_LOOK_COMMAND(TriggerObjectScarFunction);
// "animator_scale": "scale".
AFL2_ANIMATOR_LOOK_COMMAND(AnimatorScaleFunction);
// "set_translucent": render class 8 and the unit alpha technique.
AFL2_ANIMATOR_LOOK_COMMAND(SetTranslucentFunction);

#undef AFL2_ANIMATOR_LOOK_COMMAND

// The action name trigger_object_scar starts for a munition.
std::string ObjectScarActionName(const char* munition);
}  // namespace SimVis
