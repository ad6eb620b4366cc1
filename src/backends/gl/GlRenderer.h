// The OpenGL 3.3 core renderer (through libepoxy). Does: built-in and custom meshes, three
// shading kinds, one instanced draw per (camera, mesh, material), off-screen cameras, a
// batched 2D layer with rounded rectangles, images and distance-field text, screenshots.
// Does not: shadows, textures on 3D meshes, clipping of the 2D layer. A frame is drawn into
// its own framebuffer object and blitted to the window while frames are kept readable,
// straight into the window otherwise; a render scale below 1 draws the 3D part smaller.
#pragma once

#include "backends/gl/Font.h"
#include "backends/gl/GlResources.h"
#include "backends/gl/GlShaders.h"
#include "backends/gl/InstanceBatcher.h"
#include "backends/gl/UiBatcher.h"
#include "platform/Render.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lb {

class GlRenderer final : public Renderer {
public:
  /// Needs a current OpenGL 3.3 core context (SdlWindow makes one). Loads the bold DejaVu font;
  /// without it text is not drawn (one log line). Null, with a log line, when GL is too old
  /// or the plain 2D shader does not build; the other shaders are built when first drawn.
  static std::unique_ptr<GlRenderer> Create(std::unique_ptr<Font> font = nullptr);
  /// The default font read and its printable ASCII glyphs baked, without GL: a program may do
  /// this on a thread of its own while the window opens and hand the font to Create, which
  /// otherwise reads it itself (and the first frame bakes what it draws). Null when none is found.
  static std::unique_ptr<Font> PrepareDefaultFont();
  /// Frees every GL object; the context must still be current.
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  MeshId CreateBuiltinMesh(BuiltinMesh kind) override;
  MeshId CreateMesh(std::span<const glm::vec3> vertices, std::span<const glm::vec3> normals,
                    std::span<const uint32_t> indices) override;
  void DestroyMesh(MeshId mesh) override;
  MaterialId CreateMaterial(Shading shading) override;
  void DestroyMaterial(MaterialId material) override;
  void SetMaterialVector(MaterialId material, std::string_view name, const glm::vec4& value) override;
  glm::vec4 GetMaterialVector(MaterialId material, std::string_view name, const glm::vec4& def) const override;
  void SetGlobalVector(std::string_view name, const glm::vec4& value) override;
  glm::vec4 GetGlobalVector(std::string_view name, const glm::vec4& def) const override;
  void SetLight(const DirectionalLight& light) override { light_ = light; }
  TextureId CreateTexture(int width, int height, std::span<const uint8_t> rgba) override;
  bool UpdateTexture(TextureId texture, int width, int height, std::span<const uint8_t> rgba) override;
  void DestroyTexture(TextureId texture) override;
  RenderTargetId CreateRenderTarget(int width, int height) override;
  void DestroyRenderTarget(RenderTargetId target) override;
  TextureId RenderTargetTexture(RenderTargetId target) const override;
  bool LoadFont(const std::filesystem::path& path) override;

  void BeginFrame(glm::ivec2 drawableSize) override;
  void SetCamera(const CameraSetup& camera) override;
  void Submit(MeshId mesh, MaterialId material, const glm::mat4& world) override;
  void Submit(MeshId mesh, MaterialId material, const glm::mat4& world, const glm::vec4& color) override;
  void EndFrame() override;
  RenderStats Stats() const override { return lastStats_; }
  void SetKeepFrames(bool keep) override { keepFrames_ = keep; }
  void SetRenderScale(float scale) override;

  void DrawRect(glm::vec2 topLeft, glm::vec2 size, const RectStyle& style, float rotationDegrees) override;
  void DrawImage(TextureId texture, glm::vec2 topLeft, glm::vec2 size, const glm::vec4& tint, float cornerRadius,
                 const glm::vec4& uv, float rotationDegrees) override;
  void DrawText(std::string_view text, glm::vec2 anchor, const TextStyle& style) override;
  glm::vec2 MeasureText(std::string_view text, float size) const override;

  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;
  bool ReadTargetPixels(RenderTargetId target, std::vector<uint8_t>& rgba, int& width, int& height) override;
  bool WritePng(const std::filesystem::path& path) override;

private:
  // Course boxes deeper than this (world units along z) are drawn sliced, in this many strips:
  // a 300-unit lane in 64 strips strays from the bend's curve by under 0.01 units.
  static constexpr float kSlicedBoxMinDepth = 16.0f;
  static constexpr int kSlicedBoxSlices = 64;

  struct Material {
    Shading shading = Shading::Lit;
    std::map<std::string, glm::vec4, std::less<>> vectors;
  };

  GlRenderer() = default;
  bool Init(std::string& error);
  bool InitUi(std::string& error);
  void LoadDefaultFont();
  void Enqueue(MeshId mesh, MaterialId material, const glm::mat4& world, const glm::vec4& color, bool hasColor);
  void WarnOnce(bool& flag, const std::string& text);
  GlTarget* CameraTarget(RenderTargetId id);
  /// Where the finished frame is assembled (the kept copy or the window itself).
  GlTarget* FrameTarget() { return keepFrames_ ? &screen_ : &window_; }
  /// Where cameras that draw to the screen draw: the scaled-down target, else the frame.
  GlTarget* SceneTarget() { return scaled_.fbo ? &scaled_ : FrameTarget(); }
  bool EnsureTarget(GlTarget& target, glm::ivec2 size);
  void FlushCamera();
  /// Builds a program on its first use; false (one error line, once) when it cannot be built.
  bool EnsureProgram(GLuint id, bool& failed, const std::function<bool(std::string&)>& build);
  bool EnsureSceneProgram(int shading);
  bool EnsureSkyProgram();
  bool EnsureUiProgram(int kind);
  void SetSceneUniforms(const SceneProgram& program) const;
  void DrawSky(const CameraSetup& camera, const glm::vec4& horizon);
  void ClearScreenIfPending();
  void ClearDepthIfPending();
  float SkyHorizonUp(const CameraSetup& camera) const;
  void BindInstances(GLintptr firstByte);
  void DrawUi();
  void UploadFontAtlas();
  void EnsureUiIndices(int quads);

  // Slots are indexed by id - 1 and never reused, so a stale id never names a new object.
  std::vector<std::optional<GlMesh>> meshes_;
  std::vector<std::optional<Material>> materials_;
  std::vector<std::optional<GlTexture>> textures_;
  std::vector<std::optional<GlTarget>> targets_;
  std::map<std::string, glm::vec4, std::less<>> globals_;
  DirectionalLight light_;

  SceneProgram programs_[3];
  UiProgram ui_[kUiKinds];  // by UiKind
  SkyProgram sky_;
  bool programFailed_[3] = {false, false, false}, skyFailed_ = false;
  bool uiFailed_[kUiKinds] = {false, false, false, false};
  GLuint skyVao_ = 0;                // attribute-less: the sky's corners come from gl_VertexID
  bool screenClearPending_ = false;  // the frame's black clear, skipped if a camera covers it
  bool skyPending_ = false;          // the current camera's sky is still to be drawn
  bool depthClearPending_ = false;   // a camera's depth clear not yet done, and where:
  RenderTargetId depthClearTarget_ = 0;
  glm::ivec4 depthClearRect_{0};
  bool skyCamera_ = false;  // the current camera has a sky (its course fogs into it)
  glm::vec4 skyHorizon_{0.0f};
  GLuint instanceBuffer_ = 0;
  GLsizeiptr instanceCapacity_ = 0;
  GLuint uiVao_ = 0, uiVertexBuffer_ = 0, uiIndexBuffer_ = 0;
  int uiIndexQuads_ = 0;
  GLuint fontTexture_ = 0, whiteTexture_ = 0;
  Font font_;
  InstanceBatcher batcher_;
  UiBatcher uiBatcher_;

  GlTarget screen_;  // the kept copy of the frame (frames kept readable only)
  GlTarget window_;  // the window's own framebuffer (object 0), sized each frame
  GlTarget scaled_;  // the screen cameras' target below full render scale
  bool keepFrames_ = true;
  float renderScale_ = 1.0f;
  glm::ivec2 drawable_{0, 0};
  CameraSetup camera_;
  bool inFrame_ = false, hasCamera_ = false, hasPixels_ = false;
  RenderStats stats_, lastStats_;
  bool warnedNoCamera_ = false, warnedBadHandle_ = false, warnedFrame_ = false, warnedTarget_ = false;
};

}  // namespace lb
