#version 450 core
// The overlay over terrain chunk meshes: placed as the ground (so it lies on the ground's
// depth), its texture coordinate (world x, z + offset) x scale of "diffuseOffsetScale". The
// overlay's own matrix is "world", so the device's transform block is reached by its instance
// name.

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
} device;

layout(std140, binding = 1) uniform Material
{
    vec4 diffuseOffsetScale;
    mat4 world;
};

layout(location = 0) in vec3 position;

layout(location = 0) out vec2 texCoord;

invariant gl_Position;

void main()
{
    gl_Position = device.worldViewProj * (world * vec4(position, 1.0));
    texCoord = (position.xz + diffuseOffsetScale.xy) * diffuseOffsetScale.zw;
}
