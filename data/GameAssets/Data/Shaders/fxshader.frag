#version 450 core
// The effect colour: the texture "tex0" over the vertex's rectangle times the vertex colour,
// written for the technique's blend (see fxcommon.glsl for the variants).
#include "fxcommon.glsl"

uniform sampler2D tex0;

layout(location = 0) in vec4 vertexColour;
layout(location = 1) in vec2 vertexUV;
layout(location = 2) in vec4 vertexRect;
layout(location = 3) in vec2 vertexBlend;

layout(location = 0) out vec4 fragmentColour;

void main()
{
#ifdef FX_DEBUG
    fragmentColour = vec4(1.0, 1.0, 1.0, fxdebug_opacity);
#else
    vec2 uv = vertexUV;
#ifdef FX_UWRAP
    uv.x = fract(uv.x);
#endif
    vec2 size = vertexRect.zw - vertexRect.xy;
    if (size.x != 0.0 && size.y != 0.0)
    {
        // Kept half a texel inside the rectangle so that neighbours in the page do not bleed.
        uv = clamp(vertexRect.xy + size * uv, vertexRect.xy + vec2(halfTexelSize),
                   vertexRect.zw - vec2(halfTexelSize));
    }
    vec4 colour = texture(tex0, uv) * vertexColour;
#if defined(FX_BATCHED)
    // Alpha (1, -1) blends over the frame, additive (0, 1) adds, none (0, 0) covers it.
    float coverage = colour.a * vertexBlend.x + (1.0 - abs(vertexBlend.y)) * (1.0 - vertexBlend.x);
    fragmentColour = vec4(colour.rgb * colour.a, coverage);
#elif defined(FX_MULTIPLY)
    fragmentColour = vec4(mix(vec3(1.0), colour.rgb, colour.a), 1.0);
#else
    fragmentColour = colour;
#endif
#endif
}
