#version 450 core
// Grass tufts: quads built on the processor in world positions every frame, so only the
// device's transform places them. The ground's texture coordinate of the tuft comes from
// "normalMapUVMatrix" (world x and z to the terrain's 0 .. 1 square).

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(std140, binding = 1) uniform Material
{
    mat4 normalMapUVMatrix;
};

layout(location = 0) in vec3 position;
layout(location = 2) in vec2 texCoord0;

layout(location = 0) out vec2 bladeUV;
layout(location = 1) out vec2 groundUV;

invariant gl_Position;

void main()
{
    gl_Position = worldViewProj * vec4(position, 1.0);
    bladeUV = texCoord0;
    groundUV = (normalMapUVMatrix * vec4(position.x, position.z, 0.0, 1.0)).xy;
}
