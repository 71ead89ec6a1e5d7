#version 450 core
// Mesh effects: "diffuseTex" times "diffuseColour" times the effect's "colour" (its curve over
// the object's life). The lit techniques (FX_LIT) light it by the object lighting as the models
// are lit (modellighting.glsl), unshadowed and unfogged, while "useLighting" is set; the
// techniques decide the depth test ("useDepthTest" is what the mesh asked for).

uniform sampler2D diffuseTex;

layout(std140, binding = 1) uniform Material
{
    vec4 diffuseColour;
};

layout(std140, binding = 2) uniform Instance
{
    mat4 World;
    vec4 colour;
    bool useLighting;
    bool useDepthTest;
};

layout(location = 0) in vec3 worldPosition;
layout(location = 1) in vec3 worldNormal;
layout(location = 2) in vec2 texCoord;
layout(location = 3) in float viewDepth;

layout(location = 0) out vec4 fragmentColour;

#ifdef FX_LIT
#include "modellighting.glsl"
#endif

void main()
{
    vec4 surface = texture(diffuseTex, texCoord) * diffuseColour * colour;
#ifdef FX_LIT
    if (useLighting)
    {
        const float normalLength = length(worldNormal);
        const vec3 n = normalLength > 0.0 ? worldNormal / normalLength : vec3(0.0, 1.0, 0.0);
        surface.rgb *= AmbientLight(n) + SunLight(n) + PointLights(n, worldPosition);
    }
#endif
    fragmentColour = surface;
}
