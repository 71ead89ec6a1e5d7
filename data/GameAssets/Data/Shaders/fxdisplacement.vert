#version 450 core
// The heat-haze square: its corners come already projected (x and y on the screen from -1 to
// 1), with the colour, the corner's u and v and the animation position among the writer's
// values.
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 texCoord;
layout(location = 9) in vec4 writerValues;

layout(location = 0) out vec4 vertexColour;
layout(location = 1) out vec2 vertexUV;
layout(location = 2) out float vertexPhase;

void main()
{
    gl_Position = vec4(position.xy, clamp(position.z, -1.0, 1.0), 1.0);
    vertexColour = colour;
    vertexUV = texCoord;
    vertexPhase = writerValues.y;
}
