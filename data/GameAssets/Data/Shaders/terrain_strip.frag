#version 450 core
// Strips over the ground: the strip's diffuse texture tinted by the vertex colour (its alpha
// fades the strip in and out), lit as the ground is (the first light of the "Lighting" block
// and an ambient term with a floor), shadowed and fogged by the shared terms (shadowfog.glsl),
// alpha blended by the technique.

#include "shadowfog.glsl"

uniform sampler2D diffuseTexture;

layout(std140, binding = 4) uniform Lighting
{
    vec3 DirLight0_Dir;  // the way the sunlight travels
    vec4 DirLight0_Diffuse;
    vec4 SHLight[7];
    int NumPointLights;
    vec4 PointLightPosColour[8];
};

layout(location = 0) in vec3 worldPosition;
layout(location = 1) in vec3 worldNormal;
layout(location = 2) in float viewDepth;
layout(location = 3) in vec4 stripColour;
layout(location = 4) in vec2 stripTexCoord;

layout(location = 0) out vec4 fragmentColour;

const float kMinAmbient = 0.25;

vec3 AmbientLight(vec3 n)
{
    const vec4 linear = vec4(n, 1.0);
    const vec4 quadratic = n.xyzz * n.yzzx;
    vec3 light;
    light.r = dot(SHLight[0], linear) + dot(SHLight[3], quadratic);
    light.g = dot(SHLight[1], linear) + dot(SHLight[4], quadratic);
    light.b = dot(SHLight[2], linear) + dot(SHLight[5], quadratic);
    light += SHLight[6].rgb * (n.x * n.x - n.y * n.y);
    return max(light, vec3(kMinAmbient));
}

vec3 SunLight(vec3 n)
{
    const float size = length(DirLight0_Dir);
    if (size <= 0.0)
    {
        return vec3(0.0);
    }
    return DirLight0_Diffuse.rgb * max(dot(n, -DirLight0_Dir / size), 0.0);
}

void main()
{
    const float normalLength = length(worldNormal);
    const vec3 n = normalLength > 0.0 ? worldNormal / normalLength : vec3(0.0, 1.0, 0.0);
    const vec4 surface = texture(diffuseTexture, stripTexCoord) * stripColour;
    const vec3 lit =
        surface.rgb * (AmbientLight(n) + SunLight(n) * afl2ShadowTerm(worldPosition, n));
    fragmentColour = vec4(mix(afl2FogColour(), lit, afl2FogTerm(viewDepth)), surface.a);
}
