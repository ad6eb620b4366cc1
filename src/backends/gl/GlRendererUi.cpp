// GlRenderer's 2D layer (rectangles, images, text in one vertex format), its font, and the
// reading back of pixels for screenshots.
#include "backends/gl/GlRenderer.h"

#include "backends/gl/PngWriter.h"
#include "platform/Log.h"

#include <cstdio>

namespace lb {

namespace {
// Turns the renderer's 2D calls into batched quads and copies finished frames back to memory. The
// Draw calls touch no GL state: they only queue into uiBatcher_, and DrawUi later uploads the font
// atlas, vertices and indices and issues a draw call per batch. InitUi has to run first, since it
// makes the vertex array, buffers and textures that DrawUi relies on. Measuring, text layout and
// the atlas upload share font_, so loading another font affects them all. ReadPixels needs a
// finished frame, and WritePng is built on it.
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Asks fontconfig where the bold DejaVu Sans is (a fixed command: nothing outside goes in).
std::filesystem::path FontFromFontconfig() {
  // The format prints the bare path without a newline, so nothing has to be trimmed. If the
  // command is missing, its output is empty and so is the returned path, which callers take as "no
  // font". fc-match answers with its closest match, so the path can name another font.
  FILE* pipe = popen("fc-match -f '%{file}' 'DejaVu Sans:style=Bold' 2>/dev/null", "r");
  if (!pipe) return {};
  char buffer[1024] = {};
  size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  return std::filesystem::path(std::string(buffer, n));
}

// Records the layout in the bound vertex array and ties it to the buffer bound to GL_ARRAY_BUFFER,
// so both must be bound before the call.
void Attribute(GLuint index, GLint size, GLenum type, GLboolean normalised, size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, size, type, normalised, sizeof(UiVertex), reinterpret_cast<const void*>(offset));
}
}  // namespace

bool GlRenderer::InitUi(std::string& error) {
  // One 2D program proves the driver takes our shaders; the other kinds come on first use.
  if (!BuildUiProgram(int(UiKind::Solid), ui_[0], error)) return false;
  glGenVertexArrays(1, &uiVao_);
  glBindVertexArray(uiVao_);
  glGenBuffers(1, &uiVertexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer_);
  // The indices match the layout locations in the UI vertex shader, which leaves 4 unused.
  Attribute(0, 2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, pos));
  Attribute(1, 2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, uv));
  Attribute(2, 2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, local));
  Attribute(3, 4, GL_FLOAT, GL_FALSE, offsetof(UiVertex, params));
  // Normalised bytes reach the shader as 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
  Attribute(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(UiVertex, color));
  Attribute(6, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(UiVertex, outline));
  glGenBuffers(1, &uiIndexBuffer_);
  // The vertex array remembers this binding, so DrawUi gets the index buffer back just by binding
  // uiVao_.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer_);
  glBindVertexArray(0);
  const uint8_t white[4] = {255, 255, 255, 255};
  // Takes the place of an image that no longer exists when its batch is drawn: multiplying by
  // white leaves the plain tint.
  whiteTexture_ = MakeTexture(1, 1, white).id;
  glGenTextures(1, &fontTexture_);
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  // Only reserves storage; UploadFontAtlas fills it once the font reports changes.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  // GL's default minifying filter expects mipmaps, and without them the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

static std::filesystem::path DefaultFontPath() {
  std::filesystem::path path = kDefaultFont;
  std::error_code ec;
  // The error_code overload does not throw; a failed check counts as "not there" and leads to
  // fontconfig.
  if (!std::filesystem::is_regular_file(path, ec)) path = FontFromFontconfig();
  return path;
}

// Works on a Font of its own, leaving font_ alone, and makes no GL calls itself. Failure is
// silent: the caller gets null.
std::unique_ptr<Font> GlRenderer::PrepareDefaultFont() {
  const std::filesystem::path path = DefaultFontPath();
  auto font = std::make_unique<Font>();
  std::string error;
  if (path.empty() || !font->Load(path, error)) return nullptr;
  std::string ascii;
  // Space (32) to tilde (126) gives the 95 printable ASCII characters.
  for (char c = ' '; c <= '~'; ++c) ascii += c;
  font->Prebake(ascii);
  return font;
}

void GlRenderer::LoadDefaultFont() {
  const std::filesystem::path path = DefaultFontPath();
  std::string error;
  if (path.empty() || !font_.Load(path, error))
    Log::Error("text: no bold DejaVu Sans font found (install fonts-dejavu-core); text will not be drawn");
}

bool GlRenderer::LoadFont(const std::filesystem::path& path) {
  std::string error;
  if (font_.Load(path, error)) return true;
  Log::Error("text: cannot load font: ", error, font_.Loaded() ? "; keeping the current font" : "");
  return false;
}

void GlRenderer::DrawRect(glm::vec2 topLeft, glm::vec2 size, const RectStyle& style, float rotationDegrees) {
  uiBatcher_.Rect(topLeft, size, style, rotationDegrees);
}

void GlRenderer::DrawImage(TextureId texture, glm::vec2 topLeft, glm::vec2 size, const glm::vec4& tint,
                           float cornerRadius, const glm::vec4& uv, float rotationDegrees) {
  // Handles count from one: texture 1 is slot 0. Zero, negatives, numbers past the end and emptied
  // slots all give null.
  const GlTexture* t = texture > 0 && size_t(texture) <= textures_.size() && textures_[size_t(texture) - 1]
                           ? &*textures_[size_t(texture) - 1]
                           : nullptr;
  if (!t) {
    WarnOnce(warnedBadHandle_, "render: DrawImage with unknown texture " + std::to_string(texture));
    return;
  }
  // Rendered images hold their top row last; flip v so callers always think top-down.
  glm::vec4 tex = t->bottomUp ? glm::vec4(uv.x, 1.0f - uv.y, uv.z, 1.0f - uv.w) : uv;
  // For a bottom-up texture a uv of (0, 0, 1, 1) has become (0, 1, 1, 0). The batch stores the
  // handle, not the GL name, so DrawUi has to look it up again.
  uiBatcher_.Image(texture, topLeft, size, tint, cornerRadius, tex, rotationDegrees);
}

void GlRenderer::DrawText(std::string_view text, glm::vec2 anchor, const TextStyle& style) {
  uiBatcher_.Text(font_, text, anchor, style);
}

glm::vec2 GlRenderer::MeasureText(std::string_view text, float size) const { return font_.Measure(text, size); }

void GlRenderer::UploadFontAtlas() {
  if (!font_.AtlasDirty()) return;
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  // Atlas rows are single bytes without padding; GL's default alignment of 4 would skew rows whose
  // width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Font::kAtlasSize, Font::kAtlasSize, GL_RED, GL_UNSIGNED_BYTE,
                  font_.Atlas().data());
  font_.MarkUploaded();
}

// Needs uiVao_ bound, as the upload goes to its element buffer. The pattern depends only on the
// quad's number, so the buffer is rebuilt only to grow: from empty, 10 quads make room for 256,
// and 300 then make room for 768. Quad 1 gets 4, 5, 6, 4, 6, 7.
void GlRenderer::EnsureUiIndices(int quads) {
  if (quads <= uiIndexQuads_) return;
  uiIndexQuads_ = std::max(quads, 2 * uiIndexQuads_ + 256);
  std::vector<uint32_t> indices;
  indices.reserve(size_t(uiIndexQuads_) * 6);
  for (uint32_t q = 0; q < uint32_t(uiIndexQuads_); ++q)
    indices.insert(indices.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3});
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
}

void GlRenderer::DrawUi() {
  GlTarget* frame = FrameTarget();
  // Framebuffer 0 is the window, so it is accepted only for window_; another target without an fbo
  // would otherwise draw there.
  if (uiBatcher_.Batches().empty() || (!frame->fbo && frame != &window_)) return;
  UploadFontAtlas();
  glBindFramebuffer(GL_FRAMEBUFFER, frame->fbo);
  glViewport(0, 0, drawable_.x, drawable_.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that covering an opaque pixel keeps it opaque: 0.5 over 1 gives
  // 0.5 + 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  // The font stays on unit 0 for the whole pass; images go to unit 1 and never displace it.
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  glBindVertexArray(uiVao_);
  const std::vector<UiVertex>& vertices = uiBatcher_.Vertices();
  glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(UiVertex)), vertices.data(), GL_STREAM_DRAW);
  EnsureUiIndices(uiBatcher_.QuadCount());
  // Matches no kind, so the first usable batch sets its program and uniforms. Batches keep their
  // order because, without a depth test, later ones cover earlier ones.
  int bound = -1;
  for (const UiBatch& b : uiBatcher_.Batches()) {
    const int kind = int(b.kind);
    if (!EnsureUiProgram(kind)) continue;
    if (kind != bound) {
      bound = kind;
      glUseProgram(ui_[kind].id);
      glUniform2f(ui_[kind].screen, float(drawable_.x), float(drawable_.y));
      glUniform1i(ui_[kind].font, 0);
      glUniform1i(ui_[kind].image, 1);
    }
    if (b.kind == UiKind::Image) {
      // Checked again because the texture may have been freed since DrawImage queued it.
      const GlTexture* t = b.image > 0 && size_t(b.image) <= textures_.size() && textures_[size_t(b.image) - 1]
                               ? &*textures_[size_t(b.image) - 1]
                               : nullptr;
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, t ? t->id : whiteTexture_);
    }
    // The offset is in bytes: a batch starting at quad 10 begins at 10 * 6 * 4 = 240. Indices
    // already count from the start of the vertex buffer.
    glDrawElements(GL_TRIANGLES, b.quadCount * 6, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(size_t(b.firstQuad) * 6 * sizeof(uint32_t)));
    ++stats_.drawCalls;
    ++stats_.uiDrawCalls;
  }
  stats_.uiQuads = uiBatcher_.QuadCount();
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

// On failure the output arguments stay untouched.
bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!hasPixels_) {
    Log::Warning("render: no finished frame to read pixels from");
    return false;
  }
  if (keepFrames_ && screen_.fbo) {
    ReadFramebuffer(screen_.fbo, drawable_.x, drawable_.y, rgba);
  } else {
    // Drawn straight to the window: the frame is in its back buffer until the swap. The
    // game's own reads (end-of-frame routines) come before the loop swaps.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    ReadFramebuffer(0, drawable_.x, drawable_.y, rgba);
  }
  // What the player saw is opaque, whatever alpha the clear colour carried.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  width = drawable_.x;
  height = drawable_.y;
  return true;
}

bool GlRenderer::ReadTargetPixels(RenderTargetId target, std::vector<uint8_t>& rgba, int& width, int& height) {
  // Handle 0 is refused here; the screen is read through ReadPixels. Unlike there, alpha is
  // returned as rendered.
  GlTarget* t = target == 0 ? nullptr : CameraTarget(target);
  if (!t) {
    Log::Warning("render: cannot read pixels of unknown render target ", target);
    return false;
  }
  ReadFramebuffer(t->fbo, t->width, t->height, rgba);
  width = t->width;
  height = t->height;
  return true;
}

bool GlRenderer::WritePng(const std::filesystem::path& path) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  // ReadPixels has already logged why it failed.
  if (!ReadPixels(rgba, w, h)) return false;
  std::string error;
  if (WritePngFile(path, rgba, w, h, error)) return true;
  Log::Error("render: screenshot not saved: ", error);
  return false;
}

}  // namespace lb
