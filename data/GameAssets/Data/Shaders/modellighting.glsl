// The object lighting of the lit model programs (unit.frag, fxmesh.frag): the "Lighting" block,
// the lighting layout of the light manager, and the spherical-harmonic ambient, the sun and up
// to four point lights it holds. docs/formats/shaders.md gives the lighting model.

layout(std140, binding = 4) uniform Lighting
{
    vec3 DirLight0_Dir;  // the way the sunlight travels
    vec4 DirLight0_Diffuse;
    vec4 SHLight[7];  // red, green, blue linear terms; red, green, blue quadratic terms; x2 - y2
    int NumPointLights;
    vec4 PointLightPosColour[8];  // positions 0 to 3, colours 4 to 7
};

// The packed spherical-harmonic light in the direction n (unit length).
vec3 AmbientLight(vec3 n)
{
    const vec4 linear = vec4(n, 1.0);
    const vec4 quadratic = n.xyzz * n.yzzx;
    vec3 light;
    light.r = dot(SHLight[0], linear) + dot(SHLight[3], quadratic);
    light.g = dot(SHLight[1], linear) + dot(SHLight[4], quadratic);
    light.b = dot(SHLight[2], linear) + dot(SHLight[5], quadratic);
    light += SHLight[6].rgb * (n.x * n.x - n.y * n.y);
    return max(light, vec3(0.0));
}

vec3 SunLight(vec3 n)
{
    const float size = length(DirLight0_Dir);
    if (size <= 0.0)
    {
        return vec3(0.0);
    }
    return DirLight0_Diffuse.rgb * max(dot(n, -DirLight0_Dir / size), 0.0);
}

// Each light at the point p: its colour times N.L over one plus the squared distance.
vec3 PointLights(vec3 n, vec3 p)
{
    vec3 light = vec3(0.0);
    const int count = clamp(NumPointLights, 0, 4);
    for (int i = 0; i < count; ++i)
    {
        const vec3 toLight = PointLightPosColour[i].xyz - p;
        const float distanceSquared = dot(toLight, toLight);
        const float facing =
            distanceSquared > 0.0 ? max(dot(n, toLight * inversesqrt(distanceSquared)), 0.0) : 1.0;
        light += PointLightPosColour[4 + i].rgb * (facing / (1.0 + distanceSquared));
    }
    return light;
}
