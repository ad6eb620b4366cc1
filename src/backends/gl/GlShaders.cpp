// Shader sources and their compilation. The course bend lowers each vertex by
// curvature.x * dz^2 (dz = depth ahead of "_CamPos"), and shifts it sideways by curvature.y *
// dz^2, after lighting normals are taken, so the bend costs nothing in the fragment stage.
#include "backends/gl/GlShaders.h"

namespace lb {

namespace {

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
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // Inverse transpose: walls are stretched along x, their normals must not lean with them.
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vColor = aColor;
  vDistance = distance(world.xyz, uCamPos.xyz);
#ifdef COURSE
  float dz = world.z - uCamPos.z;
  world.y -= uCurvature.x * dz * dz;
  world.x += uCurvature.y * dz * dz;
#endif
  gl_Position = uViewProj * world;
}
)";

const char* kSceneFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in float vDistance;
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
  color *= uAmbient + uLightColor * diffuse;
#endif
#ifdef COURSE
  float span = max(uFogRange.y - uFogRange.x, 1e-3);
  float fog = clamp((vDistance - uFogRange.x) / span, 0.0, 1.0);
  color = mix(color, uFogColor.rgb, fog * fog * (3.0 - 2.0 * fog));
#endif
  fragColor = vec4(color, vColor.a);
}
)";

const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aParams;
layout(location = 4) in float aMode;
layout(location = 5) in vec4 aColor;
layout(location = 6) in vec4 aOutline;
uniform vec2 uScreen;
out vec2 vUv;
out vec2 vLocal;
flat out vec4 vParams;
flat out int vMode;
out vec4 vColor;
out vec4 vOutline;
void main() {
  vUv = aUv;
  vLocal = aLocal;
  vParams = aParams;
  vMode = int(aMode + 0.5);
  vColor = aColor;
  vOutline = aOutline;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(
in vec2 vUv;
in vec2 vLocal;
flat in vec4 vParams;
flat in int vMode;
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
  if (vMode == 2) {
    // Distance in screen pixels from the glyph outline, positive inside.
    float d = (texture(uFont, vUv).r - vParams.z) * vParams.x;
    float fill = clamp(d + 0.5, 0.0, 1.0);
    float outer = clamp(d + vParams.y + 0.5, 0.0, 1.0);
    vec4 c = mix(vOutline, vColor, fill);
    fragColor = vec4(c.rgb, c.a * (vParams.y > 0.0 ? outer : fill));
    return;
  }
  float d = RoundedBox(vLocal, vParams.xy, vParams.z);
  vec4 fill = vColor;
  if (vMode == 1) fill *= texture(uImage, vUv);
  if (vParams.w > 0.0) fill = mix(fill, vOutline, clamp(d + vParams.w + 0.5, 0.0, 1.0));
  fragColor = vec4(fill.rgb, fill.a * clamp(0.5 - d, 0.0, 1.0));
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

GLuint Link(const std::string& header, const char* vertex, const char* fragment, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, header + vertex, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, header + fragment, error);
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
  std::string header = "#version 330 core\n";
  if (shading == Shading::Course) header += "#define COURSE\n";
  if (shading == Shading::Unlit) header += "#define UNLIT\n";
  out.id = Link(header, kSceneVertex, kSceneFragment, error);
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
  return true;
}

bool BuildUiProgram(UiProgram& out, std::string& error) {
  out.id = Link("#version 330 core\n", kUiVertex, kUiFragment, error);
  if (!out.id) return false;
  out.screen = glGetUniformLocation(out.id, "uScreen");
  out.font = glGetUniformLocation(out.id, "uFont");
  out.image = glGetUniformLocation(out.id, "uImage");
  return true;
}

}  // namespace lb
