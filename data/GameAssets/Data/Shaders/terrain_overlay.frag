#version 450 core
// The overlay's tile texture over the ground, alpha blended by its technique.

uniform sampler2D diffuseTexture;

layout(location = 0) in vec2 texCoord;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    fragmentColour = texture(diffuseTexture, texCoord);
}
