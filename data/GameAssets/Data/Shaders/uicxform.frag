#version 450 core
// The Flash UI's colour transform: the texture "tex0" times the vertex colour and the
// multipliers "colourMul", plus the offsets "colourAdd" (0 .. 1 a channel), clamped to 0 .. 1.

uniform sampler2D tex0;

layout(std140) uniform Instance
{
    vec4 colourMul;
    vec4 colourAdd;
};

layout(location = 0) in vec4 vertexColour;
layout(location = 1) in vec2 texCoord;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    fragmentColour =
        clamp(texture(tex0, texCoord) * vertexColour * colourMul + colourAdd, 0.0, 1.0);
}
