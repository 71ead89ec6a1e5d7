#version 450 core
// A splat's texture from the diffuse pack page, only inside the splat's own rectangle of the
// page ("splatUVRect": u0, v0, u1, v1), tinted by "splatColour", lit like the ground and alpha
// blended over it.

#include "shadowfog.glsl"

uniform sampler2D diffuseTexture;
uniform sampler2D specularTexture;
uniform sampler2D normalTexture;

layout(std140, binding = 1) uniform Material
{
    vec2 textureSize;
    vec4 splatColour[30];
    vec4 splatUVRect[30];
    vec4 splatCenterPos_UDir[30];
    vec4 splatXY2UV[30];
    mat4 lightmapUVMatrix;
};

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
layout(location = 3) in vec2 pageCoordinate;
layout(location = 4) flat in int splat;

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
    const vec4 rect = splatUVRect[splat];
    if (pageCoordinate.x < rect.x || pageCoordinate.x > rect.z || pageCoordinate.y < rect.y ||
        pageCoordinate.y > rect.w)
    {
        discard;
    }
    const float normalLength = length(worldNormal);
    const vec3 n = normalLength > 0.0 ? worldNormal / normalLength : vec3(0.0, 1.0, 0.0);
    const vec4 surface = texture(diffuseTexture, pageCoordinate) * splatColour[splat];
    const vec3 lit =
        surface.rgb * (AmbientLight(n) + SunLight(n) * afl2ShadowTerm(worldPosition, n));
    fragmentColour = vec4(mix(afl2FogColour(), lit, afl2FogTerm(viewDepth)), surface.a);
}
