#version 450 core
// The water surface: the colour-wind texture scrolled by the first pair of surface offsets,
// its normal from two samples of the normal map (scrolled by both pairs) tilted by the
// bumpiness, lit by the first light of the "Lighting" block and an ambient term. With
// "WaterReflectionMode" the reflection target is mixed in at the mirrored place on screen,
// moved by the normal. Alpha blended by its technique.

uniform sampler2D WaterReflectionTexture;
uniform sampler2D WaterReflection_NormalMap;
uniform sampler2D WaterReflection_ColourWindTexture;
uniform sampler2D WaterReflection_FoamMap;

layout(std140, binding = 1) uniform Material
{
    mat4 World;
    bool WaterReflectionMode;
    vec2 WaterAspectRatio;
    vec2 WaterColourWindScale;
    vec4 WaterReflection_SurfaceOffset;
    vec2 WaterReflection_WindDirection;
    float WaterReflection_SurfaceBumpiness;
    vec4 WaterReflection_ScreenScaleOffset;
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
layout(location = 1) in vec4 clipPosition;

layout(location = 0) out vec4 fragmentColour;

const float kMinAmbient = 0.35;
const float kNormalTiling = 0.125;  // normal map repeats every 8 units
const float kReflectionShift = 0.01;
const float kOpacity = 0.85;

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

void main()
{
    const vec2 windCoordinate =
        worldPosition.xz * WaterColourWindScale + WaterReflection_SurfaceOffset.xy;
    const vec4 colour = texture(WaterReflection_ColourWindTexture, windCoordinate);

    // Tangent space: x to the right, y up the picture, z out of it; the surface's up is world y.
    const vec2 normalCoordinate = worldPosition.xz * kNormalTiling;
    const vec3 tangent =
        texture(WaterReflection_NormalMap, normalCoordinate + WaterReflection_SurfaceOffset.xy)
            .rgb +
        texture(WaterReflection_NormalMap, normalCoordinate + WaterReflection_SurfaceOffset.zw)
            .rgb -
        1.0;
    const vec3 tilted = vec3(tangent.x * WaterReflection_SurfaceBumpiness, max(tangent.z, 0.05),
                             tangent.y * WaterReflection_SurfaceBumpiness);
    const vec3 n = normalize(tilted);

    const float sunSize = length(DirLight0_Dir);
    const vec3 sun = sunSize > 0.0
                         ? DirLight0_Diffuse.rgb * max(dot(n, -DirLight0_Dir / sunSize), 0.0)
                         : vec3(0.0);
    vec3 surface = colour.rgb * (AmbientLight(n) + sun);

    if (WaterReflectionMode)
    {
        const vec2 screen = clipPosition.xy / max(clipPosition.w, 1e-6) * 0.5 + 0.5;
        vec2 place = vec2(screen.x, 1.0 - screen.y) * WaterReflection_ScreenScaleOffset.xy +
                     WaterReflection_ScreenScaleOffset.zw;
        place += n.xz * kReflectionShift * WaterAspectRatio;
        // The place is counted from the top of the screen; render textures keep their rows
        // from the bottom up.
        place.y = 1.0 - place.y;
        surface = mix(surface, texture(WaterReflectionTexture, place).rgb, 0.4);
    }
    fragmentColour = vec4(surface, kOpacity * colour.a);
}
