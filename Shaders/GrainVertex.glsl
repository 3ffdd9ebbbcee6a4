#version 330 core

// One full-view quad: positions pass straight through.
layout (location = 0) in vec4 position;
layout (location = 1) in vec4 sourceColour;

out vec4 fragColour;

void main()
{
    gl_Position = position;
    fragColour = sourceColour;
}
