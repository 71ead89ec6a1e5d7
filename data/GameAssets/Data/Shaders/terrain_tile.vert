#version 450 core
// Terrain chunk meshes for the tile-layer ground: position and the packed normal, placed by
// "World" and the device's transform. The normal comes as four bytes read by GL as a
// normalised BGRA colour: (x, y, z, 255) in bytes 0 to 2 arrive as (b, g, r).

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(std140, binding = 1) uniform Material
{
    mat4 World;
    vec4 mask0Select[8];
    vec4 mask1Select[8];
    int numActiveLayers;
    int layerActive[8];
    int terrainQuality;
};

layout(location = 0) in vec3 position;
layout(location = 3) in vec4 packedNormal;

layout(location = 0) out vec3 worldPosition;
layout(location = 1) out vec3 worldNormal;
layout(location = 2) out float viewDepth;  // the clip w: the distance along the view

invariant gl_Position;

void main()
{
    const vec4 placed = World * vec4(position, 1.0);
    gl_Position = worldViewProj * placed;
    worldPosition = (world * placed).xyz;
    worldNormal = mat3(world) * (mat3(World) * (packedNormal.bgr * 2.0 - 1.0));
    viewDepth = gl_Position.w;
}
