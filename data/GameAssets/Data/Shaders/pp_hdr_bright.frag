#version 450 core
// The bright pass: how far each channel lies above the bright threshold, so that only what
// is near white (or beyond, in a wide picture) glows; the rest goes black.

#include "pp_hdr_common.glsl"

void main()
{
    const vec3 colour = max(texture(tex0, texCoord).rgb, vec3(0.0));
    fragmentColour = vec4(max(colour - vec3(0.8), vec3(0.0)) * 2.5, 1.0);
}
