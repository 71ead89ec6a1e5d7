#version 450 core
// The effect vertex of the batch renderer: position, normal, colour, u and v, the two blend
// values, the tile grid, the texture rectangle (left, top, right, bottom), four values of the
// writer and three flags. u and v run over the rectangle (over the whole texture when the
// rectangle is empty). Positions are in world space.
#include "fxcommon.glsl"

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 texCoord;
layout(location = 3) in vec3 normal;
layout(location = 6) in vec2 blendValues;
layout(location = 7) in vec2 tileGrid;
layout(location = 8) in vec4 textureRect;
layout(location = 9) in vec4 writerValues;
layout(location = 10) in vec3 flags;

layout(location = 0) out vec4 vertexColour;
layout(location = 1) out vec2 vertexUV;
layout(location = 2) out vec4 vertexRect;
layout(location = 3) out vec2 vertexBlend;

void main()
{
    gl_Position = worldViewProj * vec4(position, 1.0);
    vertexColour = colour;
#ifdef FX_LIT
    vertexColour.rgb *= fxLighting(normal);
#endif
    vertexUV = texCoord;
    vertexRect = textureRect;
    vertexBlend = blendValues;
}
