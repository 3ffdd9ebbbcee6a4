#version 330 core

// The waveform display: each slot's block levels as a soft band mirrored about the middle line,
// brightened and widened where grains have just played (the access glow), with the grain position
// line, shading toward the top and bottom edges and ordered dithering. Slot 1 fills the upper half,
// slot 2 (when loaded) the lower half.

in vec4 fragColour;
out vec4 finalColor;

uniform float iTime;
uniform int uses2Samples;
uniform vec2 iResolution;
uniform vec4 iViewport;

uniform sampler1D grainX;
uniform sampler1D grainSmallY;
uniform sampler1D grainBigY;
uniform sampler1D grainTransparency;

uniform sampler1D blockTexture;
uniform sampler1D blockTexture2;
uniform sampler1D blockAccess;
uniform sampler1D blockAccess2;

uniform float position;
uniform float position2;
uniform float positionBlendLeft;
uniform float positionBlendRight;

uniform vec3 BORDER_COLOR;
uniform vec3 WF1C1;
uniform vec3 WF1C2;
uniform vec3 WF1C3;
uniform vec3 WF1C4;
uniform vec3 WF1C5;
uniform vec3 WF2C1;
uniform vec3 WF2C2;
uniform vec3 WF2C3;
uniform vec3 WF2C4;
uniform vec3 WF2C5;
uniform vec3 PositionColor;
uniform float BaseWaveformColMix;

const int lastBlock = 349;
const float numBlocks = 350.0;

const float bayer[16] = float[16] (0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                   3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);

float blockLevel (int slot, int i)
{
    return slot == 1 ? texelFetch (blockTexture, i, 0).r : texelFetch (blockTexture2, i, 0).r;
}

float access (int slot, int i)
{
    return 0.5 * (slot == 1 ? texelFetch (blockAccess, i, 0).r : texelFetch (blockAccess2, i, 0).r);
}

float level (float v)
{
    return tanh (1.5 * pow (max (v, 0.0), 0.25));
}

// Catmull-Rom through q1 (t = 0) and q2 (t = 1).
float catmull (float q0, float q1, float q2, float q3, float t)
{
    float m1 = 0.5 * (q2 - q0);
    float m2 = 0.5 * (q3 - q1);
    float t2 = t * t;
    float t3 = t2 * t;
    return q1 * (2.0 * t3 - 3.0 * t2 + 1.0) + m1 * (t3 - 2.0 * t2 + t) + q2 * (3.0 * t2 - 2.0 * t3) + m2 * (t3 - t2);
}

float glowing (int slot, int i)
{
    return level (blockLevel (slot, i)) * (0.5 + 0.25 * access (slot, i));
}

float plain (int slot, int i)
{
    return 0.5 * level (blockLevel (slot, clamp (i, 0, lastBlock)));
}

vec3 slotPicture (vec2 uv, int slot, float dither)
{
    float m = numBlocks * uv.x;
    int p = int (trunc (m));
    float t = fract (m);

    // The glowing curve takes its last point three blocks on.
    float w = 0.0;
    if (p - 1 >= 0 && p + 3 <= lastBlock)
        w = 2.0 * catmull (glowing (slot, p - 1), glowing (slot, p), glowing (slot, p + 1), glowing (slot, p + 3), t);
    w = clamp (w, 0.0, 1.0);

    float a = 0.0;
    if (p >= 0 && p + 1 <= lastBlock)
        a = access (slot, p) + (access (slot, p + 1) - access (slot, p)) * t;
    a = a * a;

    float h = catmull (plain (slot, p - 1), plain (slot, p), plain (slot, p + 1), plain (slot, p + 3), t);

    float d = h - abs (0.5 - uv.y) + 0.25 * a;
    d = smoothstep (0.02 - 0.21 * a, 0.08, d);
    d = (d + 0.03) * 1.51;

    float v = clamp (tanh (1.25 * w * d), 0.0, 1.0);
    float f = 3.0 * v;
    vec3 k0 = slot == 1 ? WF1C2 : WF2C2;
    vec3 k1 = slot == 1 ? WF1C3 : WF2C3;
    vec3 k2 = slot == 1 ? WF1C5 : WF2C4;
    vec3 k3 = slot == 1 ? WF1C4 : WF2C5;
    vec3 ramp = f < 1.0 ? mix (k0, k1, f) : (f < 2.0 ? mix (k1, k2, f - 1.0) : mix (k2, k3, f - 2.0));

    float n = fract (sin (dot (8.0 * uv, vec2 (12.9898, 78.233))) * 43758.5453) * a * d * 0.82;

    float k = BaseWaveformColMix * d + 0.811 * d * tanh (1.5 * sqrt (a));
    vec3 colour = mix (WF1C1, ramp + vec3 (n), k);

    // Falls from 1 at 0.0005 of the width to 0 at 0.0015.
    float pos = slot == 1 ? position : position2;
    float s = 1.0 - smoothstep (0.0005, 0.0015, abs (pos - uv.x));
    colour = mix (colour, PositionColor, 0.5 * tanh (s));

    float edge = 1.0 - 2.0 * min (abs (uv.y), abs (1.0 - uv.y));
    colour = mix (colour, BORDER_COLOR, edge * edge);

    colour += (1.0 - smoothstep (0.94, 1.0, abs (2.0 * uv.y - 1.0))) * (1.0 / 255.0) * dither;
    return colour;
}

vec3 picture (vec2 uv, float dither)
{
    if (uses2Samples == 0)
        return slotPicture (uv, 1, dither);

    // Away from the seam only one slot shows: the other is left uncomputed.
    float seam = smoothstep (0.47, 0.53, 1.0 - uv.y);
    if (seam <= 0.0)
        return slotPicture (uv, 1, dither);
    if (seam >= 1.0)
        return slotPicture (uv, 2, dither);
    return mix (slotPicture (uv, 1, dither), slotPicture (uv, 2, dither), seam);
}

void main()
{
    vec2 frag = gl_FragCoord.xy - iViewport.xy;
    vec2 size = iViewport.zw;
    vec2 uv = frag / size;

    ivec2 cell = ivec2 (floor (frag)) & ivec2 (3);
    float dither = bayer[cell.x + 4 * cell.y] / 16.0;

    vec2 stepSize = 1.0 / (4.0 * size);
    vec3 sum = vec3 (0.0);
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            sum += picture (uv + vec2 (float (sx), float (sy)) * stepSize, dither);

    finalColor = vec4 (sum / 16.0, 1.0);
}
