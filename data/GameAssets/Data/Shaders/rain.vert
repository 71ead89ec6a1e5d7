#version 450 core
// Falling rain: four vertices a drop, each its drop's position inside the emitter box, its fall
// direction and its corner number. The box follows the camera through the world transform and
// the tile's fractional part; each drop is wrapped into the box and widened into a streak along
// its direction.

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(std140, binding = 2) uniform Instance
{
    vec2 RainParticleOffsets[4];
    vec2 RainParticleUVs[4];
    vec3 RainEmitterVolumeSize;
    vec3 RainHalfEmitterVolumeSize;
    vec2 RainTileFractionalPart;
};

layout(location = 0) in vec3 position;
layout(location = 2) in vec3 direction;
layout(location = 6) in float corner;

layout(location = 1) out vec2 texCoord;

void main()
{
    int k = clamp(int(corner + 0.5), 0, 3);
    vec3 size = max(RainEmitterVolumeSize, vec3(0.001));
    vec3 half_size = RainHalfEmitterVolumeSize;
    vec3 p = position;
    p.xz = mod(p.xz - RainTileFractionalPart + half_size.xz, size.xz) - half_size.xz;
    // The drops fall on below the box; they are shown in a column of six boxes' height.
    p.y = half_size.y - mod(half_size.y - p.y, size.y * 6.0);
    vec3 along = length(direction) > 0.0 ? normalize(direction) : vec3(0.0, -1.0, 0.0);
    vec3 side = cross(along, vec3(0.0, 0.0, 1.0));
    side = dot(side, side) > 1e-6 ? normalize(side) : vec3(1.0, 0.0, 0.0);
    vec2 offset = RainParticleOffsets[k];
    p += side * offset.x + along * offset.y;
    gl_Position = worldViewProj * vec4(p, 1.0);
    texCoord = RainParticleUVs[k];
}
