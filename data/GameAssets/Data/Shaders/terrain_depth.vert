#version 450 core
// Terrain chunk meshes drawn for their depth only, placed exactly as the ground draws them.

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(std140, binding = 1) uniform Material
{
    mat4 World;
};

layout(location = 0) in vec3 position;

invariant gl_Position;

void main()
{
    gl_Position = worldViewProj * (World * vec4(position, 1.0));
}
