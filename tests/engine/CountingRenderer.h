// A Renderer that draws nothing and remembers what it was asked: the cameras of a frame in
// order, with the submissions each received, the global vectors and the light. For the scene
// renderer's tests and its benchmark.
#pragma once

#include "platform/Render.h"

#include <map>
#include <string>
#include <vector>

namespace lbtest {

class CountingRenderer final : public lb::Renderer {
public:
  struct Submission {
    lb::MeshId mesh;
    lb::MaterialId material;
    glm::mat4 world;
    glm::vec4 color;
  };
  struct CameraFrame {
    lb::CameraSetup setup;
    std::vector<Submission> submissions;
  };

  std::vector<lb::BuiltinMesh> meshKinds;  ///< index = id - 1 of meshes
  std::vector<lb::Shading> materialKinds;  ///< ids continue after the meshes'
  std::vector<CameraFrame> cameras;        ///< of the frame since the latest BeginFrame
  std::map<std::string, glm::vec4, std::less<>> globals;
  lb::DirectionalLight light;
  int lightSets = 0;
  long submitted = 0;  ///< over the renderer's whole life
  /// Keep only the count of submissions, not their contents (the benchmark).
  bool countOnly = false;

  lb::MeshId CreateBuiltinMesh(lb::BuiltinMesh kind) override {
    meshKinds.push_back(kind);
    return ++nextId_;
  }
  lb::MeshId CreateMesh(std::span<const glm::vec3>, std::span<const glm::vec3>, std::span<const uint32_t>) override {
    return ++nextId_;
  }
  void DestroyMesh(lb::MeshId) override {}
  lb::MaterialId CreateMaterial(lb::Shading shading) override {
    materialKinds.push_back(shading);
    materialIds_.push_back(++nextId_);
    return nextId_;
  }
  /// The kind of a material id handed out, for checks.
  lb::Shading ShadingOf(lb::MaterialId id) const {
    for (std::size_t i = 0; i < materialIds_.size(); ++i)
      if (materialIds_[i] == id) return materialKinds[i];
    return lb::Shading::Unlit;
  }
  void DestroyMaterial(lb::MaterialId) override {}
  void SetMaterialVector(lb::MaterialId, std::string_view, const glm::vec4&) override {}
  glm::vec4 GetMaterialVector(lb::MaterialId, std::string_view, const glm::vec4& def) const override { return def; }
  void SetGlobalVector(std::string_view name, const glm::vec4& value) override { globals[std::string(name)] = value; }
  glm::vec4 GetGlobalVector(std::string_view name, const glm::vec4& def) const override {
    auto it = globals.find(name);
    return it == globals.end() ? def : it->second;
  }
  void SetLight(const lb::DirectionalLight& l) override {
    light = l;
    ++lightSets;
  }
  lb::TextureId CreateTexture(int, int, std::span<const uint8_t>) override { return ++nextId_; }
  bool UpdateTexture(lb::TextureId, int, int, std::span<const uint8_t>) override { return true; }
  void DestroyTexture(lb::TextureId) override {}
  lb::RenderTargetId CreateRenderTarget(int, int) override { return ++nextId_; }
  void DestroyRenderTarget(lb::RenderTargetId) override {}
  lb::TextureId RenderTargetTexture(lb::RenderTargetId) const override { return 0; }
  bool LoadFont(const std::filesystem::path&) override { return true; }
  void BeginFrame(glm::ivec2) override { cameras.clear(); }
  void SetCamera(const lb::CameraSetup& camera) override { cameras.push_back({camera, {}}); }
  void Submit(lb::MeshId mesh, lb::MaterialId material, const glm::mat4& world) override {
    Submit(mesh, material, world, glm::vec4(1.0f));
  }
  void Submit(lb::MeshId mesh, lb::MaterialId material, const glm::mat4& world, const glm::vec4& color) override {
    ++submitted;
    if (!countOnly && !cameras.empty()) cameras.back().submissions.push_back({mesh, material, world, color});
  }
  void EndFrame() override {}
  lb::RenderStats Stats() const override { return {}; }
  void DrawRect(glm::vec2, glm::vec2, const lb::RectStyle&, float) override {}
  void DrawImage(lb::TextureId, glm::vec2, glm::vec2, const glm::vec4&, float, const glm::vec4&, float) override {}
  void DrawText(std::string_view, glm::vec2, const lb::TextStyle&) override {}
  glm::vec2 MeasureText(std::string_view, float) const override { return {}; }
  bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
  bool ReadTargetPixels(lb::RenderTargetId, std::vector<uint8_t>&, int&, int&) override { return false; }
  bool WritePng(const std::filesystem::path&) override { return false; }

private:
  int nextId_ = 0;
  std::vector<lb::MaterialId> materialIds_;
};

}  // namespace lbtest
