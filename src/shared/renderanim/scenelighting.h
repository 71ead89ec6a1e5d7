#pragma once

// The names under which the scene, the terrain and the effects reach the object lighting. They
// are the light manager's own operations (lightmanager.h), not a second service.

#include "shared/renderanim/lightmanager.h"

using SceneLighting = LightManager;

inline LightSource* AddDynamicLight(SceneLighting& lighting, const Math::Vector4f& colour,
                                    const Math::Vector3f& position)
{
    return lighting.AddPointLight(colour, position);
}

inline void SetDynamicLightPosition(LightSource& light, const Math::Vector3f& position)
{
    light.SetPosition(position);
}

inline bool RemoveDynamicLight(SceneLighting& lighting, LightSource* light)
{
    return lighting.RemoveLight(light);
}

inline LitObject* CreateLightingState(SceneLighting& lighting, const Math::Spheref& sphere)
{
    return lighting.CreateLitObject(sphere);
}

inline void ReleaseLightingState(SceneLighting& lighting, LitObject* object)
{
    lighting.DestroyLitObject(object);
}

inline const RunTimeStruct::Layout& SharedLightLayout(const SceneLighting& lighting)
{
    return lighting.GetLayout();
}

inline void ApplyLightToShaderBuffer(SceneLighting& lighting, const LitObject& object,
                                     RunTimeStruct::Buffer& buffer)
{
    WriteObjectLighting(lighting, object, buffer);
}

inline void FillObjectLighting(SceneLighting& lighting, const LitObject& object,
                               RunTimeStruct::Buffer& buffer)
{
    WriteObjectLighting(lighting, object, buffer);
}
