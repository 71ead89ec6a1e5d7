// The per-pass values of "pp_hdr": the pass's three textures, the size of the target drawn
// into, whether the blur passes ran this frame, and the exposure and desaturation the combine
// pass applies (the scene copies them from the globals of those names).

uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;

layout(std140, binding = 2) uniform Instance
{
    vec2 ScreenSize;
    bool blurEnabled;
    bool exposureEnabled;
    vec4 exposure_control;
    vec4 desaturation;
};

layout(location = 0) in vec4 vertexColour;
layout(location = 1) in vec2 texCoord;

layout(location = 0) out vec4 fragmentColour;

// A nine-tap Gaussian along `axis`, its taps three texels of tex0 apart.
vec4 Blur9(vec2 axis)
{
    const float weights[5] = float[5](0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162);
    const vec2 texel = axis / vec2(textureSize(tex0, 0));
    vec4 sum = texture(tex0, texCoord) * weights[0];
    for (int i = 1; i < 5; ++i)
    {
        const vec2 offset = texel * (3.0 * float(i));
        sum += texture(tex0, texCoord + offset) * weights[i];
        sum += texture(tex0, texCoord - offset) * weights[i];
    }
    return sum;
}
