#version 450 core
// The texture "tex0" modulated by the vertex colour.

uniform sampler2D tex0;

layout(location = 0) in vec4 vertexColour;
layout(location = 1) in vec2 texCoord;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    fragmentColour = texture(tex0, texCoord) * vertexColour;
}
