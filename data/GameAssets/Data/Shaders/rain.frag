#version 450 core
// A rain streak: the rain texture, alpha blended.

uniform sampler2D diffuseTex;

layout(location = 1) in vec2 texCoord;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    fragmentColour = texture(diffuseTex, texCoord);
}
