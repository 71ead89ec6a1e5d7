// The shared vertex part of the model programs (unit.vert, fxmesh.vert): skinned by the
// palette, placed by the matrix the program gives (its "World").
//
// The palette is a storage block holding the draw's palette buffer as it is in memory: one
// Math::Matrix43f per bone, twelve floats (the x, y and z axis rows, then the translation),
// read as three vec4 per bone. A draw without a palette reads the one-bone identity palette;
// a vertex without blend indices and weights is on bone 0 with weight 1. Bone indices beyond
// the palette read its last bone.

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(std430, binding = 3) readonly buffer Palette
{
    vec4 blendMatrix[];
};

layout(location = 0) in vec3 position;
layout(location = 2) in vec2 tex0Coord;
layout(location = 3) in vec3 normal;
layout(location = 4) in vec4 blendIndices;
layout(location = 5) in vec4 blendWeights;

layout(location = 0) out vec3 worldPosition;
layout(location = 1) out vec3 worldNormal;
layout(location = 2) out vec2 texCoord;
layout(location = 3) out float viewDepth;  // the clip w: the distance along the view

// The rows of bone b: the three axes in columns 0 to 2, the translation in column 3.
mat4x3 BoneMatrix(int bone)
{
    const int bones = max(blendMatrix.length() / 3, 1);
    const int b = clamp(bone, 0, bones - 1) * 3;
    const vec4 a = blendMatrix[b];
    const vec4 c = blendMatrix[b + 1];
    const vec4 d = blendMatrix[b + 2];
    return mat4x3(a.xyz, vec3(a.w, c.xy), vec3(c.zw, d.x), d.yzw);
}

// Skins the vertex and places it by `placement`.
void PlaceModelVertex(mat4 placement)
{
    vec3 skinnedPosition = vec3(0.0);
    vec3 skinnedNormal = vec3(0.0);
    for (int i = 0; i < 4; ++i)
    {
        const float weight = blendWeights[i];
        if (weight > 0.0)
        {
            const mat4x3 bone = BoneMatrix(int(blendIndices[i] + 0.5));
            // Row vectors: p * M is the sum of each coordinate times its axis row.
            skinnedPosition += weight * (bone * vec4(position, 1.0));
            skinnedNormal += weight * (mat3(bone) * normal);
        }
    }
    const vec4 placed = placement * vec4(skinnedPosition, 1.0);
    gl_Position = worldViewProj * placed;
    worldPosition = (world * placed).xyz;
    worldNormal = mat3(world) * (mat3(placement) * skinnedNormal);
    texCoord = tex0Coord;
    viewDepth = gl_Position.w;
}
