#version 450 core
// The combine pass: the scene picture (tex0) with the full-size (tex1) and half-size (tex2)
// blurs of its bright parts added when the blur ran, then the atmosphere's exposure window
// ("exposure_control": scale in xyz, offset in w) and its desaturation ("desaturation": the
// luminance weights times the amount in xyz, one minus the amount in w).

#include "pp_hdr_common.glsl"

void main()
{
    vec3 colour = texture(tex0, texCoord).rgb;
    if (blurEnabled)
    {
        colour += 0.5 * texture(tex1, texCoord).rgb + 0.5 * texture(tex2, texCoord).rgb;
    }
    if (exposureEnabled)
    {
        colour = colour * exposure_control.xyz + vec3(exposure_control.w);
    }
    const float grey = dot(colour, desaturation.xyz);
    colour = colour * desaturation.w + vec3(grey);
    fragmentColour = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
