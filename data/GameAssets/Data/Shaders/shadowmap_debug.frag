#version 450 core
// A shadow map shown on screen: white where the map holds no caster nearer than
// "shadowmapReference" (a depth of 0 .. 1 in the light's view), black where it does; the
// map's hardware filtering gives grey at the casters' edges.

uniform sampler2DShadow shadowMap;

layout(std140, binding = 2) uniform Instance
{
    float shadowmapReference;
};

layout(location = 0) in vec4 vertexColour;
layout(location = 1) in vec2 texCoord;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    const float lit = texture(shadowMap, vec3(texCoord, shadowmapReference));
    fragmentColour = vec4(vec3(lit), 1.0) * vertexColour;
}
