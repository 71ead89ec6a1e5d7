#include "game/simvis/commandfunctions/animatorlookfunctions.h"

#include <strings.h>

#include "engine/debug/content.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/vizmanager.h"
#include "shared/dataconditionaction/dcaaction.h"

namespace
{
using SimVis::AnimatorCall;

constexpr const char* kEnableParameters[] = {"enable"};
constexpr const char* kHighlightParameters[] = {
    "enable", "diffuse R", "diffuse G", "diffuse B", "specular R", "specular G", "specular B"};
constexpr const char* kBoneParameters[] = {"materialName", "paramName", "boneName", "boneComponent",
                                           "multiplier"};
constexpr const char* kTimeParameters[] = {"materialName", "paramName", "duration", "animated_type",
                                           "multiplier"};
constexpr const char* kObjectScarParameters[] = {"Scar Mask Name", "Scar Size"};
constexpr const char* kTriggerScarParameters[] = {"weapon_munition"};
constexpr const char* kScaleParameters[] = {"scale"};

dca::Key Argument(const AnimatorCall& call, int32_t index)
{
    return dca::GetArgumentKey(call.call, index);
}

const char* Text(const AnimatorCall& call, int32_t index)
{
    return dca::GetString(Argument(call, index));
}

bool IsTrue(dca::Key key)
{
    static const dca::Key kTrue = dca::GetKey("true");
    return key == kTrue;
}

// B, G, R, A from the low byte of each channel, A = 255 (0xAARRGGBB).
uint32_t PackColour(const AnimatorCall& call, int32_t first)
{
    const auto channel = [&](int32_t index)
    { return static_cast<uint32_t>(dca::KeyToInt(Argument(call, index))) & 0xFFu; };
    return 0xFF000000u | channel(first) << 16 | channel(first + 1) << 8 | channel(first + 2);
}
}  // namespace

namespace SimVis
{
AnimatedTypeUpdater::AnimatedTypeUpdater(Type type, float duration, float multiplier,
                                         Dictionary::Key parameter, Dictionary::Key material)
    : m_duration(duration),
      m_multiplier(multiplier),
      m_type(duration < 0.001f ? kConstant : type),
      m_parameter(parameter),
      m_material(material)
{
}

float AnimatedTypeUpdater::Value(float dt)
{
    switch (m_type)
    {
        case kCycle:
            if (m_rising)
            {
                m_time += dt;
                if (m_time > m_duration * 0.5f)
                {
                    m_time = m_duration * 0.5f;
                    m_rising = false;
                }
            }
            else
            {
                m_time -= dt;
                if (m_time <= 0.0f)
                {
                    m_time = 0.0f;
                    m_rising = true;
                }
            }
            return m_multiplier / m_duration * m_time * 2.0f;
        case kRestart:
            m_time += dt;
            if (m_time > m_duration)
            {
                m_time = 0.0f;
            }
            return m_multiplier / m_duration * m_time;
        case kLinearDown:
        {
            m_time += dt;
            const float value = m_multiplier - m_multiplier / m_duration * m_time;
            return value > 0.0f ? value : 0.0f;
        }
        case kConstant:
            break;
    }
    return m_multiplier;
}

bool AnimatedTypeUpdater::Update(dca::Context& context, float dt)
{
    if (!m_enabled)
    {
        return true;
    }
    const float value = Value(dt);
    auto* animator = dynamic_cast<AnimatorDCAContext*>(&context);
    if (animator != nullptr && animator->GetVisual() != nullptr)
    {
        animator->GetVisual()->SetMaterialParameter(m_material, m_parameter, value);
    }
    return true;
}

std::string ObjectScarActionName(const char* munition)
{
    std::string name = "munition_type\\";
    name += munition != nullptr ? munition : "";
    name += "\\hitfx\\object_scar";
    return name;
}

AnimatorSetOrphanOnDeathFunction::AnimatorSetOrphanOnDeathFunction()
    : AnimatorCommandFunction(false)
{
}

void AnimatorSetOrphanOnDeathFunction::RunInContext(const AnimatorCall& call)
{
    call.visual.SetOrphanOnDeath(true);
}

AnimatorForceUpdateFunction::AnimatorForceUpdateFunction()
    : AnimatorCommandFunction(kEnableParameters, false)
{
}

void AnimatorForceUpdateFunction::RunInContext(const AnimatorCall& call)
{
    if (Viz::Manager* manager = Viz::Manager::Instance())
    {
        manager->SetForceUpdate(call.visual.GetId(), IsTrue(Argument(call, 0)));
    }
}

AnimatorHighlightFunction::AnimatorHighlightFunction()
    : AnimatorCommandFunction(kHighlightParameters, false)
{
}

void AnimatorHighlightFunction::RunInContext(const AnimatorCall& call)
{
    static const dca::Key kOn = dca::GetKey("on");
    for (int32_t i = 1; i <= 6; ++i)
    {
        if (!Argument(call, i).IsValid())
        {
            return;
        }
    }
    call.visual.SetHighlight(Argument(call, 0) == kOn, PackColour(call, 1), PackColour(call, 4));
}

AnimatorCamouflageFunction::AnimatorCamouflageFunction()
    : AnimatorCommandFunction(kEnableParameters, false)
{
}

void AnimatorCamouflageFunction::RunInContext(const AnimatorCall& call)
{
    if (IsTrue(Argument(call, 0)))
    {
        call.visual.SetTechniqueOverride(Dictionary::Instance().GetKey("afl2_terrain_tile_object"),
                                         true);
    }
    else
    {
        call.visual.SetTechniqueOverride(call.visual.GetTechniqueOverride(), false);
    }
}

AnimatorBindMaterialParamToBoneFunction::AnimatorBindMaterialParamToBoneFunction()
    : AnimatorCommandFunction(kBoneParameters, false)
{
}

void AnimatorBindMaterialParamToBoneFunction::RunInContext(const AnimatorCall& call)
{
    call.visual.BindMaterialParameterToBone({Text(call, 0), Text(call, 1), Text(call, 2),
                                             Text(call, 3), dca::KeyToFloat(Argument(call, 4))});
}

AnimatorBindMaterialParamToTimeFunction::AnimatorBindMaterialParamToTimeFunction()
    : AnimatorCommandFunction(kTimeParameters, false)
{
}

void AnimatorBindMaterialParamToTimeFunction::RunInContext(const AnimatorCall& call)
{
    const char* typeText = Text(call, 3);
    AnimatedTypeUpdater::Type type = AnimatedTypeUpdater::kCycle;
    if (strcasecmp(typeText, "cycle") == 0)
    {
        type = AnimatedTypeUpdater::kCycle;
    }
    else if (strcasecmp(typeText, "restart") == 0)
    {
        type = AnimatedTypeUpdater::kRestart;
    }
    else if (strcasecmp(typeText, "linear_down") == 0)
    {
        type = AnimatedTypeUpdater::kLinearDown;
    }
    else
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              call.visual.GetArtName().c_str(),
                              "AnimatedType for animator_bind_material_param_to_time is set "
                              "incorrect!");
        return;
    }
    Dictionary& dictionary = Dictionary::Instance();
    auto* updater = new AnimatedTypeUpdater(
        type, dca::KeyToFloat(Argument(call, 2)), dca::KeyToFloat(Argument(call, 4)),
        dictionary.GetKey(Text(call, 1)), dictionary.GetKey(Text(call, 0)));
    if (!call.context.AttachUpdateBinding(updater, true))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              call.visual.GetArtName().c_str(),
                              "Unable to bind animator_bind_material_param_to_time!");
    }
}

AnimatorObjectScarFunction::AnimatorObjectScarFunction()
    : AnimatorCommandFunction(kObjectScarParameters, false)
{
}

void AnimatorObjectScarFunction::RunInContext(const AnimatorCall& call)
{
    // The scar's mask and size are read; scars on objects are not drawn.
    static_cast<void>(Argument(call, 0));
    static_cast<void>(dca::KeyToFloat(Argument(call, 1)));
}

TriggerObjectScarFunction::TriggerObjectScarFunction()
    : AnimatorCommandFunction(kTriggerScarParameters, false)
{
}

void TriggerObjectScarFunction::RunInContext(const AnimatorCall& call)
{
    const std::string name = ObjectScarActionName(Text(call, 0));
    const dca::ActionInstance* instance = call.context.GetExecuting();
    static const Math::Matrix43f kIdentity = Math::Matrix43f::Identity();
    const Math::Matrix43f* transform =
        instance != nullptr
            ? &instance->transform
            : (call.context.GetActionTransform() != nullptr ? call.context.GetActionTransform()
                                                            : &kIdentity);
    call.context.StartAction(dca::GetKey(name), 0, call.lateness, transform);
}

AnimatorScaleFunction::AnimatorScaleFunction() : AnimatorCommandFunction(kScaleParameters, false) {}

void AnimatorScaleFunction::RunInContext(const AnimatorCall& call)
{
    call.visual.SetScale(dca::KeyToFloat(Argument(call, 0)));
}

SetTranslucentFunction::SetTranslucentFunction() : AnimatorCommandFunction(false) {}

void SetTranslucentFunction::RunInContext(const AnimatorCall& call)
{
    call.visual.SetRenderClass(0, 8);
    call.visual.SetTechniqueOverride(Dictionary::Instance().GetKey("afl2_unit_alpha"), true);
}
}  // namespace SimVis
