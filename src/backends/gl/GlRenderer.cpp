// GlRenderer: creation, and the meshes, materials, textures, targets and vectors it keeps.
#include "backends/gl/GlRenderer.h"

#include "platform/Log.h"

#include <algorithm>

namespace lb {

namespace {
// Ids count from 1, so id 3 is slots[2], and 0 or a negative id finds nothing. The sign is tested
// before the cast to size_t, which would turn a negative id into a huge index. The pointer aims
// into the vector: a later Add to the same vector may move the elements and leave it dangling.
template <class T>
T* Slot(std::vector<std::optional<T>>& slots, int id) {
  if (id <= 0 || size_t(id) > slots.size() || !slots[size_t(id) - 1]) return nullptr;
  return &*slots[size_t(id) - 1];
}
template <class T>
const T* Slot(const std::vector<std::optional<T>>& slots, int id) {
  if (id <= 0 || size_t(id) > slots.size() || !slots[size_t(id) - 1]) return nullptr;
  return &*slots[size_t(id) - 1];
}
// The id is the size after the append, so the first object gets 1 and 0 stays free to mean
// failure.
template <class T>
int Add(std::vector<std::optional<T>>& slots, T value) {
  slots.emplace_back(std::move(value));
  return int(slots.size());
}
// Both sides are bounded before the multiplication, so the product cannot overflow: at most 8192 *
// 8192 * 4 = 268435456 bytes. The match must be exact; a 2x2 image needs 16 bytes.
bool PixelsFit(int width, int height, std::span<const uint8_t> rgba) {
  return width > 0 && height > 0 && width <= 8192 && height <= 8192 &&
         rgba.size() == size_t(width) * size_t(height) * 4;
}
}  // namespace

std::unique_ptr<GlRenderer> GlRenderer::Create(std::unique_ptr<Font> font) {
#ifndef __EMSCRIPTEN__
  // The browser build asks for WebGL 2 (OpenGL ES 3.0) and has nothing else to fall back on.
  int version = epoxy_gl_version();
  // epoxy reports the version as ten times the major plus the minor number, so 4.5 arrives as 45.
  // The second test turns away OpenGL ES contexts, whatever their number.
  if (version < 33 || !epoxy_is_desktop_gl()) {
    Log::Error("render: OpenGL 3.3 core is needed, the current context offers ", version / 10, ".", version % 10);
    return nullptr;
  }
#endif
  std::unique_ptr<GlRenderer> renderer(new GlRenderer());
  std::string error;
  // On failure the unique_ptr runs the destructor on a half-built renderer, which therefore has to
  // cope with objects that were never made.
  if (!renderer->Init(error)) {
    Log::Error("render: cannot start the renderer: ", error);
    return nullptr;
  }
  // A font that was passed in but is not loaded counts as none, and the default is tried instead.
  if (font && font->Loaded()) renderer->font_ = std::move(*font);
  else renderer->LoadDefaultFont();
  return renderer;
}

bool GlRenderer::Init(std::string& error) {
  // Only the plain 2D program is built here: on a software driver each program is start-up
  // time. The other 2D kinds, the 3D and the sky programs come on first use.
  glGenVertexArrays(1, &skyVao_);
  // This only reserves the name; FlushCamera gives the buffer its storage once there are instances
  // to draw.
  glGenBuffers(1, &instanceBuffer_);
  // Starting values, which SetGlobalVector can replace. SkyHorizonUp takes x as c in a drop of c *
  // d^2: with 0.0015, a point 100 units deep sinks by 15.
  globals_["_Curvature"] = glm::vec4(0.0015f, 0.0f, 0.0f, 0.0f);
  globals_["_FogColor"] = glm::vec4(0.62f, 0.80f, 0.95f, 1.0f);
  globals_["_FogRange"] = glm::vec4(100.0f, 420.0f, 0.0f, 0.0f);
  return InitUi(error);
}

// The id is a copy taken before the build, so the build has to store its result in the program
// object itself; the next call then passes the first test. A failure is latched in the caller's
// flag and never retried, which keeps a broken shader from being compiled and logged on each draw.
bool GlRenderer::EnsureProgram(GLuint id, bool& failed, const std::function<bool(std::string&)>& build) {
  if (id) return true;
  if (failed) return false;
  std::string error;
  if (build(error)) return true;
  failed = true;
  Log::Error("render: a shader does not build; what it draws is left out: ", error);
  return false;
}

bool GlRenderer::EnsureSceneProgram(int shading) {
  return EnsureProgram(programs_[shading].id, programFailed_[shading], [&](std::string& error) {
    return BuildSceneProgram(Shading(shading), programs_[shading], error);
  });
}

bool GlRenderer::EnsureSkyProgram() {
  return EnsureProgram(sky_.id, skyFailed_, [&](std::string& error) { return BuildSkyProgram(sky_, error); });
}

bool GlRenderer::EnsureUiProgram(int kind) {
  return EnsureProgram(ui_[kind].id, uiFailed_[kind],
                       [&](std::string& error) { return BuildUiProgram(kind, ui_[kind], error); });
}

GlRenderer::~GlRenderer() {
  for (auto& m : meshes_)
    if (m) FreeMesh(*m);
  for (auto& t : targets_)
    if (t) FreeTarget(*t);
  for (auto& t : textures_)
    if (t) FreeTexture(*t);
  // The window's framebuffer is left out here: it is object 0, which belongs to the context.
  if (screen_.fbo) FreeTarget(screen_);
  if (scaled_.fbo) FreeTarget(scaled_);
  for (SceneProgram& p : programs_)
    if (p.id) glDeleteProgram(p.id);
  // No test is needed for kinds that were never built, since GL ignores deleting program 0. The
  // same holds for the zero names below.
  for (const UiProgram& p : ui_) glDeleteProgram(p.id);
  if (sky_.id) glDeleteProgram(sky_.id);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteVertexArrays(1, &uiVao_);
  glDeleteBuffers(1, &uiVertexBuffer_);
  glDeleteBuffers(1, &uiIndexBuffer_);
  glDeleteTextures(1, &fontTexture_);
  glDeleteTextures(1, &whiteTexture_);
}

MeshId GlRenderer::CreateBuiltinMesh(BuiltinMesh kind) {
  GlMesh mesh = MakeMesh(BuildBuiltinMesh(kind));
  mesh.boxEdges = kind == BuiltinMesh::Box;
  if (kind == BuiltinMesh::Box) {
    // The strips are a mesh of their own with its own slot, added before the box: in an empty
    // renderer they get id 1 and the box id 2. Enqueue swaps the id in for deep boxes with Course
    // shading.
    GlMesh sliced = MakeMesh(BuildSlicedBox(kSlicedBoxSlices));
    sliced.boxEdges = true;
    mesh.slicedVariant = Add(meshes_, sliced);
  }
  return Add(meshes_, mesh);
}

MeshId GlRenderer::CreateMesh(std::span<const glm::vec3> vertices, std::span<const glm::vec3> normals,
                              std::span<const uint32_t> indices) {
  MeshData data;
  std::string error;
  if (!BuildCustomMesh(vertices, normals, indices, data, error)) {
    Log::Error("render: mesh refused: ", error);
    return 0;
  }
  return Add(meshes_, MakeMesh(data));
}

void GlRenderer::DestroyMesh(MeshId mesh) {
  if (GlMesh* m = Slot(meshes_, mesh)) {
    // The twin's id is known only to this box, so it has to go along with it. Destroying only
    // empties slots and never moves them, so m stays valid across the nested call.
    if (m->slicedVariant) DestroyMesh(m->slicedVariant);
    FreeMesh(*m);
    meshes_[size_t(mesh) - 1].reset();
  }
}

MaterialId GlRenderer::CreateMaterial(Shading shading) {
  Material m;
  m.shading = shading;
  m.vectors["_Color"] = glm::vec4(1.0f);
  return Add(materials_, std::move(m));
}

void GlRenderer::DestroyMaterial(MaterialId material) {
  if (Slot(materials_, material)) materials_[size_t(material) - 1].reset();
}

void GlRenderer::SetMaterialVector(MaterialId material, std::string_view name, const glm::vec4& value) {
  Material* m = Slot(materials_, material);
  if (!m) {
    // Enqueue shares this flag, so whichever of the two meets a bad handle first silences the
    // other.
    WarnOnce(warnedBadHandle_, "render: a vector was set on unknown material " + std::to_string(material));
    return;
  }
  // The map's transparent comparison looks up the string_view directly; a std::string is made only
  // for a name that is new.
  auto it = m->vectors.find(name);
  if (it != m->vectors.end()) it->second = value;
  else m->vectors.emplace(std::string(name), value);
}

glm::vec4 GlRenderer::GetMaterialVector(MaterialId material, std::string_view name, const glm::vec4& def) const {
  const Material* m = Slot(materials_, material);
  if (!m) return def;
  auto it = m->vectors.find(name);
  return it == m->vectors.end() ? def : it->second;
}

void GlRenderer::SetGlobalVector(std::string_view name, const glm::vec4& value) {
  auto it = globals_.find(name);
  if (it != globals_.end()) it->second = value;
  else globals_.emplace(std::string(name), value);
}

glm::vec4 GlRenderer::GetGlobalVector(std::string_view name, const glm::vec4& def) const {
  auto it = globals_.find(name);
  return it == globals_.end() ? def : it->second;
}

TextureId GlRenderer::CreateTexture(int width, int height, std::span<const uint8_t> rgba) {
  if (!PixelsFit(width, height, rgba)) {
    Log::Error("render: texture refused: ", width, "x", height, " with ", rgba.size(), " bytes of RGBA");
    return 0;
  }
  return Add(textures_, MakeTexture(width, height, rgba.data()));
}

bool GlRenderer::UpdateTexture(TextureId texture, int width, int height, std::span<const uint8_t> rgba) {
  GlTexture* t = Slot(textures_, texture);
  if (!t || !t->owned || !PixelsFit(width, height, rgba)) {
    Log::Error("render: texture ", texture, " not updated: unknown, a render target, or bad pixels");
    return false;
  }
  glBindTexture(GL_TEXTURE_2D, t->id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The whole image is specified anew, so the size may differ from before, while the texture's id
  // and GL name stay the same.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  t->width = width;
  t->height = height;
  return true;
}

void GlRenderer::DestroyTexture(TextureId texture) {
  GlTexture* t = Slot(textures_, texture);
  // A render target's colour goes with its target, not on its own.
  if (!t || !t->owned) return;
  FreeTexture(*t);
  textures_[size_t(texture) - 1].reset();
}

RenderTargetId GlRenderer::CreateRenderTarget(int width, int height) {
  GlTarget target;
  // The size tests come first, so MakeTarget is not called with a size out of range.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || !MakeTarget(width, height, target)) {
    Log::Error("render: cannot make a ", width, "x", height, " render target");
    return 0;
  }
  // The colour image also gets a texture id, so it can be drawn like any other texture, but the
  // entry does not own the GL object.
  GlTexture colour{target.color, width, height, false, true};
  target.textureId = Add(textures_, colour);
  return Add(targets_, target);
}

void GlRenderer::DestroyRenderTarget(RenderTargetId target) {
  GlTarget* t = Slot(targets_, target);
  if (!t) return;
  // DestroyTexture would refuse this entry, so the slot is emptied directly, and before FreeTarget
  // while the target's textureId is still at hand.
  textures_[size_t(t->textureId) - 1].reset();
  FreeTarget(*t);
  targets_[size_t(target) - 1].reset();
  // Whatever the current camera queued for this target has nowhere to go now.
  if (hasCamera_ && camera_.target == target) {
    batcher_.Clear();
    hasCamera_ = false;
  }
}

TextureId GlRenderer::RenderTargetTexture(RenderTargetId target) const {
  const GlTarget* t = Slot(targets_, target);
  return t ? t->textureId : 0;
}

// Id 0 means the screen, which is the scaled target if there is one and otherwise the frame. Look
// the pointer up again after a target is created, as the vector may have moved.
GlTarget* GlRenderer::CameraTarget(RenderTargetId id) { return id == 0 ? SceneTarget() : Slot(targets_, id); }

// Clamps to 0.25 to 1: 0.1 becomes 0.25 and 2 becomes 1. BeginFrame applies it, so a change during
// a frame shows in the next one; 0.5 on a 1280x720 window draws the 3D part at 640x360.
void GlRenderer::SetRenderScale(float scale) {
  // NaN fails both comparisons and keeps full resolution.
  renderScale_ = scale >= 0.25f ? std::min(scale, 1.0f) : (scale < 0.25f ? 0.25f : 1.0f);
}

// Cheap enough to call each frame, as an unchanged size returns at once. A new size replaces the
// target, and the old picture is lost.
bool GlRenderer::EnsureTarget(GlTarget& target, glm::ivec2 size) {
  if (target.fbo && target.width == size.x && target.height == size.y) return true;
  if (target.fbo) FreeTarget(target);
  if (MakeTarget(size.x, size.y, target)) return true;
  Log::Error("render: cannot make a ", size.x, "x", size.y, " frame buffer");
  return false;
}

void GlRenderer::WarnOnce(bool& flag, const std::string& text) {
  if (!flag) Log::Warning(text, " (further cases are not logged)");
  flag = true;
}

}  // namespace lb
