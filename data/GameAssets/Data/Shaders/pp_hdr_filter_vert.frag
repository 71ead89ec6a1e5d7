#version 450 core
// The vertical half of the separable blur of tex0.

#include "pp_hdr_common.glsl"

void main()
{
    fragmentColour = vec4(Blur9(vec2(0.0, 1.0)).rgb, 1.0);
}
