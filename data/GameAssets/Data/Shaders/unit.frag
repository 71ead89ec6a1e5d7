#version 450 core
// Models: "diffuseTex" times "diffuseColour", lit by the object lighting (the "Lighting" block,
// the lighting layout of the light manager): the spherical-harmonic ambient, the sun and up to
// four point lights. docs/formats/shaders.md gives the lighting model. The sun is shadowed
// and the colour fogged by the shared terms (shadowfog.glsl).

#include "modellighting.glsl"
#include "shadowfog.glsl"

uniform sampler2D diffuseTex;

layout(std140, binding = 1) uniform Material
{
    vec4 diffuseColour;
};

layout(location = 0) in vec3 worldPosition;
layout(location = 1) in vec3 worldNormal;
layout(location = 2) in vec2 texCoord;
layout(location = 3) in float viewDepth;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    const float normalLength = length(worldNormal);
    const vec3 n = normalLength > 0.0 ? worldNormal / normalLength : vec3(0.0, 1.0, 0.0);
    const vec4 surface = texture(diffuseTex, texCoord) * diffuseColour;
    const vec3 light = AmbientLight(n) + SunLight(n) * afl2ShadowTerm(worldPosition, n) +
                       PointLights(n, worldPosition);
    const vec3 lit = surface.rgb * light;
    fragmentColour = vec4(mix(afl2FogColour(), lit, afl2FogTerm(viewDepth)), surface.a);
}
