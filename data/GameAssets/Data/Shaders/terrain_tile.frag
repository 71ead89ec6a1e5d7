#version 450 core
// The tile-layer ground: up to eight layer textures, each weighed by one channel of one of the
// two masks. Row i of "mask0Select" and "mask1Select" picks the mask channel of the i-th active
// layer, whose texture is "layerTexture<i>". Layer textures repeat every kTileSize world units;
// the masks span the world (one texel a unit, the world centred on the origin, mask row 0 at
// the lowest z). Lit by the first light of the "Lighting" block, an ambient term and the point
// lights the chunk gathered (effect lights among them); the sun is shadowed and the colour
// fogged by the shared terms (shadowfog.glsl).

#include "shadowfog.glsl"

uniform sampler2D layerTexture0;
uniform sampler2D layerTexture1;
uniform sampler2D layerTexture2;
uniform sampler2D layerTexture3;
uniform sampler2D layerTexture4;
uniform sampler2D layerTexture5;
uniform sampler2D layerTexture6;
uniform sampler2D layerTexture7;
uniform sampler2D maskTexture0;
uniform sampler2D maskTexture1;

layout(std140, binding = 1) uniform Material
{
    mat4 World;
    vec4 mask0Select[8];
    vec4 mask1Select[8];
    int numActiveLayers;
    int layerActive[8];
    int terrainQuality;
};

layout(std140, binding = 4) uniform Lighting
{
    vec3 DirLight0_Dir;  // the way the sunlight travels
    vec4 DirLight0_Diffuse;
    vec4 SHLight[7];
    int NumPointLights;
    vec4 PointLightPosColour[8];  // positions 0 to 3, colours 4 to 7
};

layout(location = 0) in vec3 worldPosition;
layout(location = 1) in vec3 worldNormal;
layout(location = 2) in float viewDepth;

layout(location = 0) out vec4 fragmentColour;

const float kTileSize = 16.0;
const float kMinAmbient = 0.25;

vec4 SampleLayer(int layer, vec2 uv)
{
    switch (layer)
    {
        case 0:
            return texture(layerTexture0, uv);
        case 1:
            return texture(layerTexture1, uv);
        case 2:
            return texture(layerTexture2, uv);
        case 3:
            return texture(layerTexture3, uv);
        case 4:
            return texture(layerTexture4, uv);
        case 5:
            return texture(layerTexture5, uv);
        case 6:
            return texture(layerTexture6, uv);
        default:
            return texture(layerTexture7, uv);
    }
}

vec2 MaskCoordinate(sampler2D mask)
{
    const vec2 size = max(vec2(textureSize(mask, 0)), vec2(1.0));
    return (worldPosition.xz + size * 0.5) / size;
}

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

// Each point light as the models take it: its colour times N.L over one plus the squared
// distance.
vec3 PointLights(vec3 n)
{
    vec3 light = vec3(0.0);
    const int count = clamp(NumPointLights, 0, 4);
    for (int i = 0; i < count; ++i)
    {
        const vec3 toLight = PointLightPosColour[i].xyz - worldPosition;
        const float distanceSquared = dot(toLight, toLight);
        const float facing =
            distanceSquared > 0.0 ? max(dot(n, toLight * inversesqrt(distanceSquared)), 0.0) : 1.0;
        light += PointLightPosColour[4 + i].rgb * (facing / (1.0 + distanceSquared));
    }
    return light;
}

void main()
{
    const float normalLength = length(worldNormal);
    const vec3 n = normalLength > 0.0 ? worldNormal / normalLength : vec3(0.0, 1.0, 0.0);
    const vec2 uv = worldPosition.xz / kTileSize;
    const vec4 mask0 = texture(maskTexture0, MaskCoordinate(maskTexture0));
    const vec4 mask1 = texture(maskTexture1, MaskCoordinate(maskTexture1));
    int count = clamp(numActiveLayers, 0, 8);
    if (terrainQuality <= 0)
    {
        count = min(count, 1);  // the lowest quality draws the first layer only
    }
    vec3 surface = vec3(0.0);
    float total = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const float weight = dot(mask0, mask0Select[i]) + dot(mask1, mask1Select[i]);
        if (weight > 0.0)
        {
            surface += SampleLayer(i, uv).rgb * weight;
            total += weight;
        }
    }
    surface = total > 0.0 ? surface / total : vec3(0.5);
    const vec3 lit = surface * (AmbientLight(n) + SunLight(n) * afl2ShadowTerm(worldPosition, n) +
                                PointLights(n));
    fragmentColour = vec4(mix(afl2FogColour(), lit, afl2FogTerm(viewDepth)), 1.0);
}
