#version 450 core
// Depth only: the technique writes no colour, the depth is the rasteriser's.

void main()
{
}
