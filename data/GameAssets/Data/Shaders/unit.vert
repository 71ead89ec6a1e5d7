#version 450 core
// Models: skinned by the palette, placed by "World", lit in the fragment programs.

#include "modelvertex.glsl"

layout(std140, binding = 2) uniform Instance
{
    mat4 World;
};

void main()
{
    PlaceModelVertex(World);
}
