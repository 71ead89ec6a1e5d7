#version 450 core
// A splash part: the splash page texture faded by the splash's alpha, alpha blended.

uniform sampler2D diffuseTex;

layout(location = 0) in float alpha;
layout(location = 1) in vec2 texCoord;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    vec4 texel = texture(diffuseTex, texCoord);
    fragmentColour = vec4(texel.rgb, texel.a * alpha);
}
