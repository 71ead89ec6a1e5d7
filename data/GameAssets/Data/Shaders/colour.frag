#version 450 core
// The vertex colour.

layout(location = 0) in vec4 vertexColour;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    fragmentColour = vertexColour;
}
