#version 450 core
// Rain splashes: four vertices a quad part, each the splash's landing point, the surface normal,
// the texture coordinate in the splash page and (corner x, corner y, alpha, kind). Kind 0 and
// 0.5 stand upright, kind 1 lies in the surface.

layout(std140, binding = 0) uniform Transform
{
    mat4 worldViewProj;
    mat4 world;
};

layout(location = 0) in vec3 position;
layout(location = 3) in vec3 normal;
layout(location = 2) in vec2 tex0Coord;
layout(location = 6) in vec4 cornerAlphaKind;

layout(location = 0) out float alpha;
layout(location = 1) out vec2 texCoord;

void main()
{
    vec3 n = dot(normal, normal) > 1e-6 ? normalize(normal) : vec3(0.0, 1.0, 0.0);
    vec3 across;
    vec3 up;
    if (cornerAlphaKind.w > 0.75)
    {
        across = cross(n, vec3(0.0, 0.0, 1.0));
        across = dot(across, across) > 1e-6 ? normalize(across) : vec3(1.0, 0.0, 0.0);
        up = cross(across, n);
    }
    else
    {
        across = vec3(1.0, 0.0, 0.0);
        up = vec3(0.0, 1.0, 0.0);
    }
    vec3 p = position + across * cornerAlphaKind.x + up * cornerAlphaKind.y;
    gl_Position = worldViewProj * vec4(p, 1.0);
    alpha = clamp(cornerAlphaKind.z, 0.0, 1.0);
    texCoord = tex0Coord;
}
