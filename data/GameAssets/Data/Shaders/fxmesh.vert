#version 450 core
// Mesh effects: their models skinned and placed as the other models are (modelvertex.glsl);
// the effect's colour and switches beside "World" in the instance block, as fxmesh.frag reads
// it.

#include "modelvertex.glsl"

layout(std140, binding = 2) uniform Instance
{
    mat4 World;
    vec4 colour;
    bool useLighting;
    bool useDepthTest;
};

void main()
{
    PlaceModelVertex(World);
}
