#version 450 core
// Strip pieces on the ground: world positions (already lifted onto the terrain), the packed
// terrain normal (four bytes read as a normalised BGRA colour: (x, y, z) arrive as (b, g, r)),
// the vertex colour of the strip's ramp and the texture coordinate in the strip's pack page.

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 texCoord;
layout(location = 3) in vec4 packedNormal;

layout(location = 0) out vec3 worldPosition;
layout(location = 1) out vec3 worldNormal;
layout(location = 2) out float viewDepth;  // the clip w: the distance along the view
layout(location = 3) out vec4 stripColour;
layout(location = 4) out vec2 stripTexCoord;

invariant gl_Position;

void main()
{
    gl_Position = worldViewProj * vec4(position, 1.0);
    worldPosition = (world * vec4(position, 1.0)).xyz;
    worldNormal = mat3(world) * (packedNormal.bgr * 2.0 - 1.0);
    viewDepth = gl_Position.w;
    stripColour = colour;
    stripTexCoord = texCoord;
}
