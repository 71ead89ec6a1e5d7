// The shadow and fog terms shared by the lit programs, included after their #version line with
// `#include "shadowfog.glsl"`. The variables are the renderer's global shader variables (set by
// name through the device; zero until set): with "g_bShadowsEnabled" false the shadow term is 1
// and with "fogConstant" (0, 0) the fog term is 1, so a program draws as it did without them.
//
// Shadow maps are depth textures sampled with compare mode "less or equal" (hardware
// filtering): a position is lit where its depth in the light's view, less "ShadowDepthBias",
// is not behind the nearest caster. The position is first moved along its normal by
// "ShadowNormalBias". With dual maps the near map ("ShadowVPMatrixNear", "ShadowTextureNear")
// serves positions inside it and the far map the others; with one map "ShadowVPMatrix" and
// "ShadowTextureNear". "ShadowNearFarCutOff" holds the views' split distance, the inverse fade
// length and the fade start (set for the views' fitting; the map a position falls in decides
// here). The giant shadow map (clouds) darkens by
// its red channel, one texel a world unit, scrolled by "giantShadowMapOffset".

uniform mat4 ShadowVPMatrix;
uniform mat4 ShadowVPMatrixNear;
uniform mat4 ShadowVPMatrixFar;
uniform vec3 ShadowNearFarCutOff;
uniform float ShadowDepthBias;
uniform float ShadowNormalBias;
uniform sampler2DShadow ShadowTextureNear;
uniform sampler2DShadow ShadowTextureFar;
uniform bool g_bShadowsEnabled;
uniform bool g_bShadowsUseDualShadowMaps;
uniform float g_shadow_intensity;
// The atmosphere's linear fog: the amount at a distance d is d x + y, within 0 .. 1 (x is
// 1 / (end - start), y is -start x; (0, 0) with the fog off).
uniform vec2 fogConstant;
uniform sampler2D lightscatter_Texture;
uniform sampler2D giantShadowMap;
uniform bool giantShadowMapEnabled;
uniform vec2 giantShadowMapOffset;

// The map coordinate (uv, depth) of a position; false outside the map. The shadow matrices
// take a world position to the map's texture space as the renderer publishes it: u to the
// right, v down from the map's top row, depth 0 .. 1. Our maps keep their first row at the
// bottom, so v is turned over here.
bool afl2ShadowCoordinate(mat4 shadowMatrix, vec3 position, out vec3 coordinate)
{
    const vec4 texel = shadowMatrix * vec4(position, 1.0);
    if (texel.w <= 0.0)
    {
        return false;
    }
    const vec3 map = texel.xyz / texel.w;
    coordinate = vec3(map.x, 1.0 - map.y, map.z - ShadowDepthBias);
    return all(greaterThanEqual(coordinate, vec3(0.0))) && all(lessThanEqual(coordinate, vec3(1.0)));
}

// 1 lit .. "g_shadow_intensity" shadowed: the value is the light a shadow leaves (one minus the
// atmosphere's shadow intensity), so 0 is the darkest shadow and 1 none.
float afl2ShadowTerm(vec3 worldPos, vec3 normal)
{
    if (!g_bShadowsEnabled)
    {
        return 1.0;
    }
    const vec3 position = worldPos + normal * ShadowNormalBias;
    float lit = 1.0;
    vec3 coordinate;
    if (g_bShadowsUseDualShadowMaps)
    {
        if (afl2ShadowCoordinate(ShadowVPMatrixNear, position, coordinate))
        {
            lit = texture(ShadowTextureNear, coordinate);
        }
        else if (afl2ShadowCoordinate(ShadowVPMatrixFar, position, coordinate))
        {
            lit = texture(ShadowTextureFar, coordinate);
        }
    }
    else if (afl2ShadowCoordinate(ShadowVPMatrix, position, coordinate))
    {
        lit = texture(ShadowTextureNear, coordinate);
    }
    if (giantShadowMapEnabled)
    {
        const vec2 size = max(vec2(textureSize(giantShadowMap, 0)), vec2(1.0));
        lit *= texture(giantShadowMap, worldPos.xz / size + giantShadowMapOffset).r;
    }
    return mix(clamp(g_shadow_intensity, 0.0, 1.0), 1.0, lit);
}

// How much of the surface shows through the fog at that distance from the eye: 1 clear .. 0.
float afl2FogTerm(float viewDistance)
{
    return 1.0 - clamp(viewDistance * fogConstant.x + fogConstant.y, 0.0, 1.0);
}

// The colour of the fog: the light-scatter texture's centre.
vec3 afl2FogColour()
{
    return texture(lightscatter_Texture, vec2(0.5)).rgb;
}
