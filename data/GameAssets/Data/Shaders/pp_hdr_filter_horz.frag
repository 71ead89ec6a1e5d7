#version 450 core
// The horizontal half of the separable blur of tex0.

#include "pp_hdr_common.glsl"

void main()
{
    fragmentColour = vec4(Blur9(vec2(1.0, 0.0)).rgb, 1.0);
}
