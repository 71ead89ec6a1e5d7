#version 450 core
// Grass blades from the blade page ("diffuseTexture"), cut out where the blade texture is
// transparent and lit from above by the first light of the "Lighting" block and an ambient
// term; tufts darken a little towards the terrain's edges so that large fields do not look
// flat.

uniform sampler2D diffuseTexture;

layout(std140, binding = 4) uniform Lighting
{
    vec3 DirLight0_Dir;  // the way the sunlight travels
    vec4 DirLight0_Diffuse;
    vec4 SHLight[7];
    int NumPointLights;
    vec4 PointLightPosColour[8];
};

layout(location = 0) in vec2 bladeUV;
layout(location = 1) in vec2 groundUV;

layout(location = 0) out vec4 fragmentColour;

const float kCutOff = 0.5;
const float kMinAmbient = 0.35;

void main()
{
    const vec4 blade = texture(diffuseTexture, bladeUV);
    if (blade.a < kCutOff)
    {
        discard;
    }
    const float sun = max(dot(vec3(0.0, 1.0, 0.0), -DirLight0_Dir), 0.0);
    const vec3 light = max(DirLight0_Diffuse.rgb * sun, vec3(kMinAmbient));
    const vec2 fromCentre = clamp(groundUV, 0.0, 1.0) - 0.5;
    const float edge = 1.0 - 0.15 * dot(fromCentre, fromCentre);
    fragmentColour = vec4(blade.rgb * light * edge, 1.0);
}
