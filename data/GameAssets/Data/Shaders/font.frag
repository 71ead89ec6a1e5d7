#version 450 core
// Text: the vertex colour, its alpha scaled by the glyph coverage that "channelSelect" picks
// out of the page texture "tex0".

uniform sampler2D tex0;

layout(std140) uniform Instance
{
    vec4 channelSelect;
};

layout(location = 0) in vec4 vertexColour;
layout(location = 1) in vec2 texCoord;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    float coverage = dot(texture(tex0, texCoord), channelSelect);
    fragmentColour = vec4(vertexColour.rgb, vertexColour.a * coverage);
}
