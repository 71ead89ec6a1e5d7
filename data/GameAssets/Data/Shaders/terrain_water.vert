#version 450 core
// Water meshes of the terrain: flat at the water height, placed by "World". Passes the world
// position and the place on screen (0 .. 1 both ways) to the water program.

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(std140, binding = 1) uniform Material
{
    mat4 World;
    bool WaterReflectionMode;
    vec2 WaterAspectRatio;
    vec2 WaterColourWindScale;
    vec4 WaterReflection_SurfaceOffset;
    vec2 WaterReflection_WindDirection;
    float WaterReflection_SurfaceBumpiness;
    vec4 WaterReflection_ScreenScaleOffset;
};

layout(location = 0) in vec3 position;

layout(location = 0) out vec3 worldPosition;
layout(location = 1) out vec4 clipPosition;

void main()
{
    const vec4 placed = World * vec4(position, 1.0);
    gl_Position = worldViewProj * placed;
    clipPosition = gl_Position;
    worldPosition = (world * placed).xyz;
}
