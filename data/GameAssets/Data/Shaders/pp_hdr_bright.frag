#version 450 core
// The bright pass: what lies above the bright threshold of luminance, fading in over its
// soft knee; the rest goes black.

#include "pp_hdr_common.glsl"

void main()
{
    const vec3 colour = max(texture(tex0, texCoord).rgb, vec3(0.0));
    const float luminance = dot(colour, vec3(0.299, 0.587, 0.114));
    const float weight = smoothstep(0.6, 0.9, luminance);
    fragmentColour = vec4(colour * weight, 1.0);
}
