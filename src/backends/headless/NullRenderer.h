// The headless renderer: takes every call and draws nothing, so a world runs with no window
// and no GL. Handles stay distinct; text is measured as if drawn, at 0.55 em a code point.
#pragma once

#include "platform/Render.h"

namespace lb {

/// The headless renderer: accepts everything, draws and counts nothing. Handles are still
/// distinct so callers can keep them; text is measured at 0.55 em per character.
class NullRenderer final : public Renderer {
public:
  MeshId CreateBuiltinMesh(BuiltinMesh) override { return ++nextId_; }
  MeshId CreateMesh(std::span<const glm::vec3>, std::span<const glm::vec3>, std::span<const uint32_t>) override {
    return ++nextId_;
  }
  void DestroyMesh(MeshId) override {}
  MaterialId CreateMaterial(Shading) override { return ++nextId_; }
  void DestroyMaterial(MaterialId) override {}
  void SetMaterialVector(MaterialId, std::string_view, const glm::vec4&) override {}
  glm::vec4 GetMaterialVector(MaterialId, std::string_view, const glm::vec4& def) const override { return def; }
  void SetGlobalVector(std::string_view, const glm::vec4&) override {}
  glm::vec4 GetGlobalVector(std::string_view, const glm::vec4& def) const override { return def; }
  void SetLight(const DirectionalLight&) override {}
  TextureId CreateTexture(int, int, std::span<const uint8_t>) override { return ++nextId_; }
  bool UpdateTexture(TextureId, int, int, std::span<const uint8_t>) override { return true; }
  void DestroyTexture(TextureId) override {}
  RenderTargetId CreateRenderTarget(int, int) override { return ++nextId_; }
  void DestroyRenderTarget(RenderTargetId) override {}
  TextureId RenderTargetTexture(RenderTargetId) const override { return 0; }
  bool LoadFont(const std::filesystem::path&) override { return true; }
  void BeginFrame(glm::ivec2) override {}
  void SetCamera(const CameraSetup&) override {}
  void Submit(MeshId, MaterialId, const glm::mat4&) override {}
  void Submit(MeshId, MaterialId, const glm::mat4&, const glm::vec4&) override {}
  void EndFrame() override {}
  RenderStats Stats() const override { return {}; }
  void DrawRect(glm::vec2, glm::vec2, const RectStyle&, float) override {}
  void DrawImage(TextureId, glm::vec2, glm::vec2, const glm::vec4&, float, const glm::vec4&, float) override {}
  void DrawText(std::string_view, glm::vec2, const TextStyle&) override {}
  glm::vec2 MeasureText(std::string_view text, float size) const override;
  bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
  bool ReadTargetPixels(RenderTargetId, std::vector<uint8_t>&, int&, int&) override { return false; }
  bool WritePng(const std::filesystem::path&) override { return false; }

private:
  int nextId_ = 0;
};

inline glm::vec2 NullRenderer::MeasureText(std::string_view text, float size) const {
  float widest = 0.0f, line = 0.0f, lines = text.empty() ? 0.0f : 1.0f;
  for (unsigned char c : text) {
    if (c == '\n') {
      lines += 1.0f;
      line = 0.0f;
    } else if ((c & 0xC0) != 0x80) {  // count code points, not UTF-8 continuation bytes
      line += 0.55f * size;
    }
    widest = line > widest ? line : widest;
  }
  return {widest, lines * size * 1.17f};
}

}  // namespace lb
