/*
 * GLSL sources for three passes, kept as raw strings without a version line because
 * GlProgram::Build puts the header and the defines ahead of them. The shadow pair renders depth
 * from the light, the scene pair lights surfaces and compares against that depth through
 * uShadowMap, and the sky pair fills what the scene left uncovered. Scene and sky both work in
 * linear colour and encode with the same 1/2.2 power at the end, so fog, which blends to
 * uSkyHorizon, meets the sky in a matching tone.
 */
#include "platform/render/internal/shaders.h"

namespace torvex::render_internal {

// The normal goes through its own matrix because uModel would tilt it under uneven scale, and it
// is normalised before the shadow offset so that the 0.04 stays the same distance for a scaled
// object. Only the shadow lookup uses the shifted point; gl_Position keeps the true one. vLocal is
// passed on untransformed so that a livery stays fixed to the body as the car moves.
const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;

uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;

out vec3 vWorld;
out vec3 vLocal;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec4 vShadow;

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 n = normalize(mat3(uNormalMatrix) * aNormal);
    vWorld = world.xyz;
    vLocal = aPosition;
    vNormal = n;
    vColor = aColor;
    vUv = aUv;
    // A few centimetres along the normal keeps lit faces from shadowing themselves.
    vShadow = uShadowMatrix * vec4(world.xyz + n * 0.04, 1.0);
    gl_Position = uViewProj * world;
}
)";

// PATTERN 4 serves every livery kind: uPattern.x then selects the shape, matching the order of the
// Pattern enum, and a kind other than 4 to 7 falls through to the chevron. Checker example: scale
// 2 at uv (3, 5) gives floors 1 + 2 = 3, odd, so the second colour. Shadows average nine
// comparisons, so three lit taps give a third of the sun. A lamp of range 10 at distance 5 has
// reach 0.5 and contributes a quarter. The loop limit of 8 must match the uniform arrays and
// kMaxPointLights. Fog comes after the emissive term, so lamps fade with distance too.
const char* const kSceneFragment = R"(
in vec3 vWorld;
in vec3 vLocal;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec4 vShadow;

uniform vec4 uBaseColor;    // linear
uniform float uOpacity;
uniform vec4 uSecondColor;  // linear
uniform vec4 uThirdColor;   // linear
uniform vec4 uPattern;      // kind, scale (m), angle (rad), offset (m)
uniform vec4 uSurface;      // specular, smoothness
uniform vec3 uEmissive;     // linear, lamp glow included
uniform vec3 uSunDir;       // the way the light travels
uniform vec3 uSunColor;
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec3 uGround;
uniform vec3 uEye;
uniform float uFogDistance;
uniform int uPointCount;
uniform vec4 uPointPos[8];    // xyz, range
uniform vec4 uPointColor[8];
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;

out vec4 fragColor;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

// 0 below zero, 1 above, blended over about a pixel so painted edges do not shimmer.
float above(float d) { return clamp(d / max(fwidth(d), 1e-4) + 0.5, 0.0, 1.0); }
float within(float d, float lo, float hi) { return above(d - lo) * (1.0 - above(d - hi)); }

// The livery kinds, in the body's frame (x right, y up, nose toward +z): x = second colour's
// share, y = third colour's.
vec2 liveryShares(int kind, float scale, float angle, float offset) {
    vec3 p = vLocal;
    float side = abs(p.x);
    float lean = tan(angle);
    if (kind == 4) return vec2(1.0 - above(side - scale * 0.5), within(side, scale * 0.5, scale * 0.5 + offset));
    if (kind == 5) return vec2(within(side, offset, offset + scale), 1.0 - above(side - offset));
    if (kind == 6) {
        float d = p.z - offset + (p.y - 0.4) * lean;
        return vec2(above(d - scale * 0.5), within(d, -scale * 0.5, scale * 0.5));
    }
    if (kind == 7) {
        float d = side - offset - p.z * lean;
        return vec2(above(d), within(d, -scale, 0.0));
    }
    float d = p.z - offset + side * lean;
    return vec2(within(d, 0.0, scale), above(d - scale));
}

// PATTERN, SHADOWS and POINTS are set per program (SceneProgram in the renderer): a software
// renderer pays for every branch and loop of a fragment, taken or not, so each program holds
// only what its draws use.
vec3 albedo() {
    float c = cos(uPattern.z);
    float s = sin(uPattern.z);
    vec2 uv = vec2(c * vUv.x - s * vUv.y, s * vUv.x + c * vUv.y);
    float scale = max(uPattern.y, 0.001);
    float k = 0.0;
#if PATTERN == 1
    k = step(0.5, fract(uv.y / (2.0 * scale)));
#elif PATTERN == 2
    k = mod(floor(uv.x / scale) + floor(uv.y / scale), 2.0);
#elif PATTERN == 3
    k = noise(uv / scale) * 0.6 + noise(uv / (scale * 0.21)) * 0.4;
#elif PATTERN == 4
    int kind = int(uPattern.x + 0.5);
    vec2 share = liveryShares(kind, scale, uPattern.z, uPattern.w);
    vec3 paint = mix(mix(uBaseColor.rgb, uSecondColor.rgb, share.x), uThirdColor.rgb, share.y);
    return paint * vColor.rgb;
#endif
    return mix(uBaseColor.rgb, uSecondColor.rgb, k) * vColor.rgb;
}

float sunShadow() {
#if SHADOWS
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            sum += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel, p.z - 0.0008));
    return sum / 9.0;
#else
    return 1.0;
#endif
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 base = albedo();
    vec3 toSun = -uSunDir;
    vec3 toEye = normalize(uEye - vWorld);
    float shade = sunShadow();

    vec3 sky = mix(uSkyHorizon, uSkyZenith, 0.5);
    vec3 ambient = mix(uGround, sky, n.y * 0.5 + 0.5) * 0.6;
    float diffuse = max(dot(n, toSun), 0.0) * shade;
    float power = mix(8.0, 160.0, uSurface.y);
    float shine = pow(max(dot(n, normalize(toSun + toEye)), 0.0), power) * uSurface.x * shade;
    vec3 color = base * (ambient + uSunColor * diffuse) + uSunColor * shine;

#if POINTS
    for (int i = 0; i < 8; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPos[i].xyz - vWorld;
        float dist = length(d);
        float reach = clamp(1.0 - dist / max(uPointPos[i].w, 0.01), 0.0, 1.0);
        color += base * uPointColor[i].rgb * max(dot(n, d / max(dist, 0.001)), 0.0) * reach * reach;
    }
#endif
    color += uEmissive;

    float fog = 1.0 - exp(-pow(length(vWorld - uEye) / uFogDistance, 2.0));
    color = mix(color, uSkyHorizon, clamp(fog, 0.0, 1.0));
    fragColor = vec4(pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2)), uOpacity);
}
)";

// Takes the position from location 0, as the scene shader does, so the same vertex layout serves
// both passes.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (uModel * vec4(aPosition, 1.0)); }
)";

// The colour is a constant because the scene shader reads only depth from this pass.
const char* const kShadowFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Needs a draw of three vertices and no attributes. The corners are (-1, -1), (3, -1) and (-1, 3),
// which contain the whole -1 to 1 square, so no diagonal seam crosses the screen. With z equal to
// w the depth is exactly 1, the usual cleared value, so the depth test must let equal depths pass.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
    // One triangle over the whole screen, from the vertex number alone.
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    // On the far plane: drawn last, it shows only where the scene left the depth cleared.
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Turns each pixel into a view ray by taking its far-plane point back to world space, dividing by
// w and subtracting the eye. The 0.6 power leaves the horizon colour quickly: at up = 0.5 the mix
// is already about 0.66 zenith. Below the horizon the ground colour is complete once dir.y reaches
// -1/6. The high power draws the sun's small disc and the low one its wide halo; both need uSunDir
// at unit length.
const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = dir.y;
    vec3 color = up >= 0.0 ? mix(uSkyHorizon, uSkyZenith, pow(clamp(up, 0.0, 1.0), 0.6))
                           : mix(uSkyHorizon, uGround * 0.9, clamp(-up * 6.0, 0.0, 1.0));
    float sun = max(dot(dir, -uSunDir), 0.0);
    color += uSunColor * (pow(sun, 900.0) * 4.0 + pow(sun, 12.0) * 0.12);
    fragColor = vec4(pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
}
)";

}  // namespace torvex::render_internal
