#version 450 core
// Models drawn flat: "diffuseColour" alone, unlit (the world view's minimal drawing).

layout(std140, binding = 1) uniform Material
{
    vec4 diffuseColour;
};

layout(location = 0) out vec4 fragmentColour;

void main()
{
    fragmentColour = diffuseColour;
}
