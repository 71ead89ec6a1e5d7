#version 450 core
// The heat haze: the frame copy "srcTex" read at the pixel moved by the noise texture, which
// scrolls with the square's animation position and the pass's frame number. The shift is
// strongest in the middle of the square, fades to none at its rim and scales with the
// colour's alpha, so the square's edge never shows.
uniform sampler2D srcTex;
uniform sampler2D noiseTex;

layout(std140, binding = 2) uniform Instance
{
    int frameNum;
};

layout(location = 0) in vec4 vertexColour;
layout(location = 1) in vec2 vertexUV;
layout(location = 2) in float vertexPhase;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    vec2 frameSize = vec2(textureSize(srcTex, 0));
    vec2 screen = gl_FragCoord.xy / max(frameSize, vec2(1.0));
    vec2 scroll = vec2(vertexPhase, float(frameNum) / 301.0);
    vec2 bend = texture(noiseTex, vertexUV + scroll).rg * 2.0 - 1.0;
    float rim = 1.0 - smoothstep(0.25, 0.5, length(vertexUV - vec2(0.5)));
    vec2 shift = bend * (0.02 * vertexColour.a * rim);
    fragmentColour = vec4(texture(srcTex, clamp(screen + shift, vec2(0.0), vec2(1.0))).rgb, 1.0);
}
