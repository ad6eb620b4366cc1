// What the game draws: meshes with materials seen by cameras, instanced by (mesh, material),
// then a 2D interface layer in pixels on top, and the last frame's pixels for screenshots.
// Backends: GlRenderer (OpenGL 3.3 core) in backends/gl; NullRenderer in backends/headless.
// Handles are small positive ints; 0 means "none" and is never handed out.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lb {

using MeshId = int;
using MaterialId = int;
using TextureId = int;
using RenderTargetId = int;

/// Procedural meshes, sized like the usual engine primitives: box 1x1x1, sphere of diameter 1,
/// cylinder and capsule of diameter 1 and height 2 along y, quad 1x1 in the xy plane facing -z,
/// coin a disc of diameter 1 facing -z and +z, 0.12 thick, with a raised rim and bevelled edge.
enum class BuiltinMesh { Box, Sphere, Cylinder, Capsule, Quad, Coin };

/// How a material is shaded. Course: lit, bent down with distance from "_CamPos" (curved
/// horizon) and fogged; Lit: directional light plus ambient; Unlit: its colour as is.
enum class Shading { Course, Lit, Unlit };

/// Global shader vectors read by the shaders (SetGlobalVector). Others are kept but unused.
///   "_CamPos"    xyz: camera position for the bend and the fog (the camera controller sets it)
///   "_Curvature" x: downward bend per squared unit of depth, y: sideways bend (default 0.0015, 0)
///   "_FogColor"  rgb: colour of distant course geometry (default a pale sky blue)
///   "_FogRange"  x: distance where fog starts, y: where it is complete near the ground; past
///                y everything fades out, by 1.25 y (default 100, 420). High geometry keeps clear of it.
///   "_SkyHorizon" rgba: when alpha > 0, a colour-clearing camera paints a sky instead of a flat
///                colour: this colour at the horizon fading to its clear colour overhead (default off)

/// The scene's directional light; `direction` is where the light travels (towards the ground).
struct DirectionalLight {
  glm::vec3 direction{0.3f, -1.0f, 0.45f};
  glm::vec3 color{1.0f, 1.0f, 1.0f};
  float intensity = 0.8f;
  glm::vec3 ambient{0.45f, 0.45f, 0.5f};
};

/// What a camera clears before drawing.
enum class CameraClear { ColorAndDepth, DepthOnly, Nothing };

/// One camera of a frame. The world is left-handed (glm::lookAtLH / perspectiveLH_NO); a
/// right-handed pair works as well, the front faces are chosen from the matrices.
struct CameraSetup {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  CameraClear clear = CameraClear::ColorAndDepth;
  glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
  /// Normalised rectangle of the target (x, y, width, height), origin at the bottom left.
  glm::vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};
  /// 0: the screen; otherwise an off-screen target from CreateRenderTarget.
  RenderTargetId target = 0;
};

/// Counters of the latest finished frame (all zero for the null renderer).
struct RenderStats {
  int drawCalls = 0;  ///< every glDraw* call: 3D batches plus 2D batches
  int batches3d = 0;  ///< instanced 3D draws (one per camera, mesh and material in use)
  int instances = 0;  ///< objects submitted and drawn
  int triangles = 0;
  int uiDrawCalls = 0;
  int uiQuads = 0;  ///< rectangles, images and glyphs
  int cameras = 0;
  int rejected = 0;  ///< submissions dropped for a bad handle or no camera
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

/// How a text is drawn. The outline and shadow keep it legible over the moving course.
struct TextStyle {
  float size = 32.0f;  ///< pixel height of the font (ascent to descent)
  glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  TextAlign align = TextAlign::Left;    ///< how the anchor's x is read
  TextVAlign valign = TextVAlign::Top;  ///< how the anchor's y is read (the whole text block)
  float outlineWidth = 0.0f;            ///< pixels; limited to about a quarter of `size`
  glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
  glm::vec2 shadowOffset{0.0f, 0.0f};  ///< pixels; no shadow when zero
  glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.5f};
};

/// A filled rectangle with rounded corners and an optional outline drawn inside its edge.
struct RectStyle {
  glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  float cornerRadius = 0.0f;  ///< pixels; limited to half the shorter side
  float outlineWidth = 0.0f;
  glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
};

class Renderer {
public:
  virtual ~Renderer() = default;

  // ---- Resources (they live until destroyed or until the renderer goes) ----
  /// A procedural mesh; each call builds a new one.
  virtual MeshId CreateBuiltinMesh(BuiltinMesh kind) = 0;
  /// A mesh from triangles (3 indices each) whose front side is where (b - a) x (c - a)
  /// points; the back is culled. Empty `normals`: smooth normals are computed.
  /// Bad data (index out of range, sizes that differ) logs one line and returns 0.
  virtual MeshId CreateMesh(std::span<const glm::vec3> vertices, std::span<const glm::vec3> normals,
                            std::span<const uint32_t> indices) = 0;
  virtual void DestroyMesh(MeshId mesh) = 0;
  /// A material of one shading kind, white until its "_Color" is set.
  virtual MaterialId CreateMaterial(Shading shading) = 0;
  virtual void DestroyMaterial(MaterialId material) = 0;
  /// Sets a material vector by name; "_Color" is the one the shaders read. Alpha below 1 blends.
  virtual void SetMaterialVector(MaterialId material, std::string_view name, const glm::vec4& value) = 0;
  /// The vector stored under `name`, or `def` when unset or the material is unknown.
  virtual glm::vec4 GetMaterialVector(MaterialId material, std::string_view name,
                                      const glm::vec4& def = glm::vec4(1.0f)) const = 0;
  /// A shader vector shared by every material (see the names above).
  virtual void SetGlobalVector(std::string_view name, const glm::vec4& value) = 0;
  virtual glm::vec4 GetGlobalVector(std::string_view name, const glm::vec4& def = glm::vec4(0.0f)) const = 0;
  virtual void SetLight(const DirectionalLight& light) = 0;
  /// A texture from top-down RGBA8 pixels (`rgba` holds width*height*4 bytes); 0 when bad.
  virtual TextureId CreateTexture(int width, int height, std::span<const uint8_t> rgba) = 0;
  /// Replaces a texture's pixels (same rules as CreateTexture); false when bad.
  virtual bool UpdateTexture(TextureId texture, int width, int height, std::span<const uint8_t> rgba) = 0;
  virtual void DestroyTexture(TextureId texture) = 0;
  /// An off-screen colour+depth image a camera can draw into; its colour is also a texture.
  virtual RenderTargetId CreateRenderTarget(int width, int height) = 0;
  virtual void DestroyRenderTarget(RenderTargetId target) = 0;
  /// The texture holding a render target's colour (drawable with DrawImage), 0 when unknown.
  virtual TextureId RenderTargetTexture(RenderTargetId target) const = 0;
  /// Loads a TrueType font for all text; false (one log line) when it cannot, keeping the old one.
  virtual bool LoadFont(const std::filesystem::path& path) = 0;

  // ---- One frame: BeginFrame, per camera SetCamera + Submit..., 2D calls, EndFrame ----
  /// Starts a frame drawn at `drawableSize` pixels (the window's drawable size).
  virtual void BeginFrame(glm::ivec2 drawableSize) = 0;
  /// Starts a camera; what was submitted before goes to the previous camera.
  virtual void SetCamera(const CameraSetup& camera) = 0;
  /// Draws `mesh` with `material` at `world` for the current camera, in the material's colour.
  virtual void Submit(MeshId mesh, MaterialId material, const glm::mat4& world) = 0;
  /// The same in `color` instead of the material's (per-instance colour, same batch).
  virtual void Submit(MeshId mesh, MaterialId material, const glm::mat4& world, const glm::vec4& color) = 0;
  /// Draws the 3D batches, then the 2D layer over the screen, and keeps the pixels. The window
  /// shows the result on its next swap.
  virtual void EndFrame() = 0;
  /// Counters of the latest finished frame.
  virtual RenderStats Stats() const = 0;

  // ---- 2D layer: pixels of the drawable, origin top left; drawn at EndFrame, in call order ----
  // `rotationDegrees` turns the quad counter-clockwise on screen about its rectangle's centre;
  // `topLeft` and `size` describe the rectangle before it is turned.
  virtual void DrawRect(glm::vec2 topLeft, glm::vec2 size, const RectStyle& style, float rotationDegrees = 0.0f) = 0;
  /// Draws a texture over a rectangle, tinted; `uv` = (u0, v0, u1, v1) with v0 at the top.
  virtual void DrawImage(TextureId texture, glm::vec2 topLeft, glm::vec2 size, const glm::vec4& tint = glm::vec4(1.0f),
                         float cornerRadius = 0.0f, const glm::vec4& uv = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f),
                         float rotationDegrees = 0.0f) = 0;
  /// Draws UTF-8 text ('\n' breaks lines) anchored at `anchor` as the style's alignment says.
  virtual void DrawText(std::string_view text, glm::vec2 anchor, const TextStyle& style) = 0;
  /// Width of the widest line and height of all lines of `text` at `size` pixels.
  virtual glm::vec2 MeasureText(std::string_view text, float size) const = 0;

  // ---- Pixels ----
  /// The latest finished frame of the screen as top-down RGBA8; false before the first frame.
  virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
  /// The same for a render target's latest contents.
  virtual bool ReadTargetPixels(RenderTargetId target, std::vector<uint8_t>& rgba, int& width, int& height) = 0;
  /// Writes the latest finished frame as a PNG file; false (one log line) when it cannot.
  virtual bool WritePng(const std::filesystem::path& path) = 0;

  // ---- Presentation ----
  /// On (the default), each frame is drawn off screen and copied to the window, so ReadPixels
  /// returns it exactly at any time. Off, frames go straight to the window's back buffer,
  /// which saves a full-screen copy a frame; ReadPixels then reads the window's back buffer,
  /// which holds the frame only from EndFrame until the window swaps it in.
  virtual void SetKeepFrames(bool keep) { (void)keep; }
  /// The share of the window's width and height that cameras drawing to the screen render at,
  /// clamped to 0.25..1 (1, the default: full resolution). Below 1 the 3D picture is scaled
  /// up to the window; the 2D layer is always drawn at full resolution.
  virtual void SetRenderScale(float scale) { (void)scale; }
};

}  // namespace lb
