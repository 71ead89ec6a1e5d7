#version 450 core
// The full-screen passes of "pp_hdr": the quad is given in clip space with texture rows counted
// from the top of the picture; GL counts them from the bottom, so v is turned over here.

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 tex0Coord;

layout(location = 0) out vec4 vertexColour;
layout(location = 1) out vec2 texCoord;

void main()
{
    gl_Position = worldViewProj * vec4(position, 1.0);
    vertexColour = colour;
    texCoord = vec2(tex0Coord.x, 1.0 - tex0Coord.y);
}
