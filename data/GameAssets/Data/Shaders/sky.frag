#version 450 core
// The sky dome: "diffuseTex" (its colour ramp) times "diffuseColour", neither lit nor fogged.

uniform sampler2D diffuseTex;

layout(std140, binding = 1) uniform Material
{
    vec4 diffuseColour;
};

layout(location = 2) in vec2 texCoord;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    fragmentColour = texture(diffuseTex, texCoord) * diffuseColour;
}
