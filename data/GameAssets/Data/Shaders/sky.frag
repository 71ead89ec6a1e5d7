#version 450 core
// The sky dome: "diffuseTex" (its colour ramp) times "diffuseColour", not lit. Below the
// atmosphere's "fogSkyBlendHeight" it fades into the fog colour, all of it at the dome's
// equator, so the far ground's fog meets the sky; with the fog off (a zero "fogConstant") or
// a height of 0 it shows its ramp alone.

#include "shadowfog.glsl"

uniform sampler2D diffuseTex;
uniform float fogSkyBlendHeight;

layout(std140, binding = 1) uniform Material
{
    vec4 diffuseColour;
};

layout(location = 0) in vec3 worldPosition;
layout(location = 2) in vec2 texCoord;

layout(location = 0) out vec4 fragmentColour;

void main()
{
    const vec4 sky = texture(diffuseTex, texCoord) * diffuseColour;
    float fog = 0.0;
    if (fogSkyBlendHeight > 0.0 && (fogConstant.x != 0.0 || fogConstant.y != 0.0))
    {
        fog = clamp(1.0 - worldPosition.y / fogSkyBlendHeight, 0.0, 1.0);
    }
    fragmentColour = vec4(mix(sky.rgb, afl2FogColour(), fog), sky.a);
}
