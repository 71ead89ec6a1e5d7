#version 450 core
// Splats over terrain chunk meshes: the vertices are the ground's own samples (position, the
// packed normal, and in the first texture coordinate the splat's index in its mesh); each
// splat's world-to-texture matrix ("splatXY2UV" rows, "splatCenterPos_UDir" offset) places its
// texture in the diffuse pack page.

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(std140, binding = 1) uniform Material
{
    vec2 textureSize;
    vec4 splatColour[30];
    vec4 splatUVRect[30];
    vec4 splatCenterPos_UDir[30];
    vec4 splatXY2UV[30];
    mat4 lightmapUVMatrix;
};

layout(location = 0) in vec3 position;
layout(location = 2) in float splatIndex;
layout(location = 3) in vec4 packedNormal;

layout(location = 0) out vec3 worldPosition;
layout(location = 1) out vec3 worldNormal;
layout(location = 2) out float viewDepth;
layout(location = 3) out vec2 pageCoordinate;
layout(location = 4) flat out int splat;

invariant gl_Position;

void main()
{
    gl_Position = worldViewProj * vec4(position, 1.0);
    worldPosition = (world * vec4(position, 1.0)).xyz;
    worldNormal = mat3(world) * (packedNormal.bgr * 2.0 - 1.0);
    viewDepth = gl_Position.w;
    splat = clamp(int(splatIndex + 0.5), 0, 29);
    const vec4 rows = splatXY2UV[splat];
    pageCoordinate = vec2(dot(rows.xy, position.xz), dot(rows.zw, position.xz)) +
                     splatCenterPos_UDir[splat].xy;
}
