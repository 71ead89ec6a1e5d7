// What the effect programs share, included after their #version line with
// `#include "fxcommon.glsl"`: the batch renderer's global lighting and texel values (zero until
// it publishes them) and the lighting of a vertex.
//
// Variants are chosen by defines of the technique: FX_LIT lights the colour by the sun and the
// ambient colour, FX_UWRAP repeats u inside the texture rectangle, FX_BATCHED writes a
// premultiplied colour whose alpha the vertex's blend values choose (the packed shaders share
// one draw), FX_MULTIPLY writes the colour a multiplying blend darkens the frame by, FX_DEBUG
// draws flat white at the debug opacity.

uniform vec3 fxlight_sunDirection;
uniform vec4 fxlight_sunColour;  // rgb, and 0
uniform vec4 fxlight_ambColour;  // rgb, and 0
uniform float fxlight_multiplier;
uniform float fxlight_addition;
uniform float fxdebug_opacity;
uniform float halfTexelSize;
uniform float oneMinusHalfTexelSize;

// The light on a surface of normal n (unlit for a zero normal).
vec3 fxLighting(vec3 n)
{
    float length2 = dot(n, n);
    if (length2 <= 0.0)
    {
        return vec3(1.0);
    }
    float sun = max(dot(n * inversesqrt(length2), -fxlight_sunDirection), 0.0);
    return (fxlight_ambColour.rgb + fxlight_sunColour.rgb * sun) * fxlight_multiplier +
           vec3(fxlight_addition);
}
