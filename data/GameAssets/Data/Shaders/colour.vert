#version 450 core
// Position and vertex colour.

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;

layout(location = 0) out vec4 vertexColour;

void main()
{
    gl_Position = worldViewProj * vec4(position, 1.0);
    vertexColour = colour;
}
