// Shader sources and their compilation. The course bend lowers each vertex by
// curvature.x * dz^2 (dz = depth ahead of "_CamPos"), and shifts it sideways by curvature.y *
// dz^2, after lighting normals are taken, so the bend costs nothing in the fragment stage.
// Course boxes get glowing edges that pulse with "_Beat"; the sky is a gradient from the horizon
// colour up.
#include "backends/gl/GlShaders.h"

#include <algorithm>

namespace lb {

namespace {

// The sky's colour for a view ray of elevation sine `up`; the course fogs into the same colour,
// so whatever fades out at a distance fades into what is behind it.
const char* kSkyFunction = R"(
uniform vec4 uSkyTop;
uniform vec4 uSkyHorizon;
uniform float uHorizonUp;
vec3 SkyColor(float up) {
  float t = smoothstep(uHorizonUp - 0.03, uHorizonUp + 0.55, up);
  // Below the course's horizon the void darkens back towards the colour overhead.
  float below = smoothstep(uHorizonUp - 0.02, uHorizonUp - 0.45, up);
  return mix(mix(uSkyHorizon.rgb, uSkyTop.rgb, sqrt(t)), uSkyTop.rgb, 0.85 * below);
}
)";

const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec4 uCamPos;
uniform vec4 uCurvature;
out vec3 vNormal;
out vec4 vColor;
out float vDistance;
#ifdef COURSE
out float vHeight;
out float vDepth;
out vec3 vView;
out vec3 vLocal;
flat out vec3 vScale;
#endif
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
#ifdef COURSE
  vLocal = aPosition;
  vScale = vec3(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz));
#endif
  // Inverse transpose: walls are stretched along x, their normals must not lean with them.
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vColor = aColor;
  vDistance = distance(world.xyz, uCamPos.xyz);
#ifdef COURSE
  vHeight = world.y;
  float dz = world.z - uCamPos.z;
  vDepth = dz;
  world.y -= uCurvature.x * dz * dz;
  world.x += uCurvature.y * dz * dz;
  vView = world.xyz - uCamPos.xyz;
#endif
  gl_Position = uViewProj * world;
}
)";

const char* kSceneFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in float vDistance;
#ifdef COURSE
in float vHeight;
in float vDepth;
in vec3 vView;
in vec3 vLocal;
flat in vec3 vScale;
uniform float uEdges;
uniform vec4 uBeat;
#endif
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec4 uFogColor;
uniform vec4 uFogRange;
out vec4 fragColor;
void main() {
  vec3 color = vColor.rgb;
#ifndef UNLIT
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDir), 0.0);
  vec3 lighting = uAmbient + uLightColor * diffuse;
#ifdef COURSE
  // What floats high above the course (the spectrum walls) glows: it is mostly its own light.
  lighting = mix(lighting, vec3(1.05), 0.75 * smoothstep(30.0, 160.0, vHeight));
#endif
  color *= lighting;
#endif
#ifdef COURSE
  if (uEdges > 0.5) {
    // A box's edges glow: on a face one of the distances to the face pairs is zero, the next
    // smallest is the distance to the nearest edge, in world units. The band never thins
    // below about a pixel, so far edges do not shimmer.
    vec3 d = (0.5 - abs(vLocal)) * vScale;
    float lo = min(d.x, min(d.y, d.z));
    float hi = max(d.x, max(d.y, d.z));
    float mid = d.x + d.y + d.z - lo - hi;
    // On the beat the band widens ("_Beat".y) and brightens ("_Beat".x, 0 with fewer flashes).
    float band = max(0.45 * (1.0 + 2.5 * uBeat.y), 1.5 * fwidth(mid));
    float edge = 1.0 - smoothstep(0.0, band, mid);
    color = mix(color, min(vColor.rgb * (1.4 + uBeat.x) + 0.3 + 0.4 * uBeat.x, vec3(1.0)), edge);
  }
  float span = max(uFogRange.y - uFogRange.x, 1e-3);
  float fog = clamp((vDistance - uFogRange.x) / span, 0.0, 1.0);
  // The haze lies on the ground: what stands high above the course (the spectrum walls) rises
  // out of it and keeps its colour at any distance.
  float high = smoothstep(30.0, 160.0, vHeight);
  fog *= 1.0 - high;  // the haze lies low
  // Past the fog's end (in depth, as the bend goes) everything fades, so the course bent away
  // beyond its horizon is gone. High geometry only comes into view far off, bent down from
  // above, so it fades later.
  float fadeStart = uFogRange.y * (1.0 + 0.5 * high);
  fog = max(fog, smoothstep(fadeStart, fadeStart * 1.25, vDepth));
  vec3 fogColor = uSkyHorizon.a > 0.0 ? SkyColor(normalize(vView).y) : uFogColor.rgb;
  color = mix(color, fogColor, fog * fog * (3.0 - 2.0 * fog));
#endif
  fragColor = vec4(color, vColor.a);
}
)";

// The sky behind the course: one triangle over the viewport. The view ray through a pixel is
// linear in screen space (the sky's vertices have w = 1, so nothing is perspective-corrected),
// so the vertices pass the unnormalised ray and each pixel only normalises it and looks up the
// gradient: exact at every pixel. A grid of thin cells coloured per vertex cost a software
// rasteriser about twice as much, as every 4x4 block along a cell's diagonal was shaded twice.
const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
  // Corners (-1,-1) (3,-1) (-1,3): the triangle holds the whole viewport.
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec4 nearPoint = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 farPoint = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec3 vRay;
out vec4 fragColor;
void main() { fragColor = vec4(SkyColor(vRay.y * inversesqrt(dot(vRay, vRay))), 1.0); }
)";

const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aParams;
layout(location = 5) in vec4 aColor;
layout(location = 6) in vec4 aOutline;
uniform vec2 uScreen;
out vec2 vUv;
out vec2 vLocal;
flat out vec4 vParams;
out vec4 vColor;
out vec4 vOutline;
void main() {
  vUv = aUv;
  vLocal = aLocal;
  vParams = aParams;
  vColor = aColor;
  vOutline = aOutline;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// One source for the 2D programs, one kind of quad each (UiKind): GLYPH, IMAGE, SHAPE or none
// (a plain rectangle). A shared program branched on the kind per pixel, and a software
// rasteriser pays for every side of such a branch: a texture read even for a plain rectangle.
const char* kUiFragment = R"(
in vec2 vUv;
in vec2 vLocal;
flat in vec4 vParams;
in vec4 vColor;
in vec4 vOutline;
uniform sampler2D uFont;
uniform sampler2D uImage;
out vec4 fragColor;
float RoundedBox(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
#ifdef GLYPH
  // Distance in screen pixels from the glyph outline, positive inside.
  float d = (texture(uFont, vUv).r - vParams.z) * vParams.x;
  float fill = clamp(d + 0.5, 0.0, 1.0);
  float outer = clamp(d + vParams.y + 0.5, 0.0, 1.0);
  vec4 c = mix(vOutline, vColor, fill);
  fragColor = vec4(c.rgb, c.a * (vParams.y > 0.0 ? outer : fill));
#else
#if defined(SHAPE) || defined(IMAGE)
  float d = RoundedBox(vLocal, vParams.xy, vParams.z);
#else
  // No rounding: every pixel drawn lies inside the box, where its distance is this.
  vec2 q = abs(vLocal) - vParams.xy;
  float d = max(q.x, q.y);
#endif
  vec4 fill = vColor;
#ifdef IMAGE
  fill *= texture(uImage, vUv);
#endif
#ifdef SHAPE
  fill = mix(fill, vOutline, vParams.w > 0.0 ? clamp(d + vParams.w + 0.5, 0.0, 1.0) : 0.0);
#endif
  fragColor = vec4(fill.rgb, fill.a * clamp(0.5 - d, 0.0, 1.0));
#endif
}
)";

GLuint Compile(GLenum stage, const std::string& source, std::string& error) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char log[2048] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
  glDeleteShader(shader);
  return 0;
}

GLuint Link(const std::string& header, const char* vertex, const char* fragment, std::string& error,
            const char* fragmentPrelude = "") {
  GLuint vs = Compile(GL_VERTEX_SHADER, header + vertex, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, header + fragmentPrelude + fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return program;
  char log[2048] = {};
  glGetProgramInfoLog(program, sizeof log, nullptr, log);
  error = std::string("link: ") + log;
  glDeleteProgram(program);
  return 0;
}

}  // namespace

bool BuildSceneProgram(Shading shading, SceneProgram& out, std::string& error) {
  std::string header = GlslHeader();
  if (shading == Shading::Course) header += "#define COURSE\n";
  if (shading == Shading::Unlit) header += "#define UNLIT\n";
  out.id = Link(header, kSceneVertex, kSceneFragment, error, shading == Shading::Course ? kSkyFunction : "");
  if (!out.id) return false;
  auto at = [&](const char* name) { return glGetUniformLocation(out.id, name); };
  out.viewProj = at("uViewProj");
  out.camPos = at("uCamPos");
  out.curvature = at("uCurvature");
  out.fogColor = at("uFogColor");
  out.fogRange = at("uFogRange");
  out.lightDir = at("uLightDir");
  out.lightColor = at("uLightColor");
  out.ambient = at("uAmbient");
  out.edges = at("uEdges");
  out.beat = at("uBeat");
  out.skyTop = at("uSkyTop");
  out.skyHorizon = at("uSkyHorizon");
  out.horizonUp = at("uHorizonUp");
  return true;
}

bool BuildSkyProgram(SkyProgram& out, std::string& error) {
  out.id = Link(GlslHeader(), kSkyVertex, kSkyFragment, error, kSkyFunction);
  if (!out.id) return false;
  out.invViewProj = glGetUniformLocation(out.id, "uInvViewProj");
  out.top = glGetUniformLocation(out.id, "uSkyTop");
  out.horizon = glGetUniformLocation(out.id, "uSkyHorizon");
  out.horizonUp = glGetUniformLocation(out.id, "uHorizonUp");
  return true;
}

bool BuildUiProgram(int kind, UiProgram& out, std::string& error) {
  static const char* const kDefines[] = {"", "#define SHAPE\n", "#define IMAGE\n", "#define GLYPH\n"};
  const std::string header = std::string(GlslHeader()) + kDefines[std::clamp(kind, 0, 3)];
  out.id = Link(header, kUiVertex, kUiFragment, error);
  if (!out.id) return false;
  out.screen = glGetUniformLocation(out.id, "uScreen");
  out.font = glGetUniformLocation(out.id, "uFont");
  out.image = glGetUniformLocation(out.id, "uImage");
  return true;
}

}  // namespace lb
