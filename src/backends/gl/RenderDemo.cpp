// lb_render_demo: opens the window and draws DemoScene, to look at the renderer.
//   lb_render_demo [--frames N] [--screenshot FILE] [--hidden] [--uncapped]
// Without --frames it runs until the window is closed or Escape is pressed.
#include "backends/gl/DemoScene.h"
#include "backends/gl/GlRenderer.h"
#include "backends/sdl/SdlWindow.h"
#include "platform/Log.h"

#include <cstdlib>
#include <string>

namespace {
struct Options {
  long frames = -1;
  std::string screenshot;
  bool hidden = false, uncapped = false;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) o.frames = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--screenshot" && i + 1 < argc) o.screenshot = argv[++i];
    else if (a == "--hidden") o.hidden = true;
    else if (a == "--uncapped") o.uncapped = true;
    else return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    lb::Log::Error("usage: lb_render_demo [--frames N] [--screenshot FILE] [--hidden] [--uncapped]");
    return 2;
  }
  lb::WindowConfig config;
  config.title = "Lanebeat render demo";
  config.hidden = options.hidden;
  config.vsync = !options.uncapped;
  auto window = lb::SdlWindow::Create(config);
  if (!window) return 1;
  auto renderer = lb::GlRenderer::Create();
  if (!renderer) return 1;
  int status = 0;
  {
    lb::DemoScene scene(*renderer);
    lb::InputState input;
    for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
      window->Poll(input);
      if (input.quitRequested || input.KeyDown(lb::Key::Escape)) break;
      scene.DrawFrame(window->DrawableSize(), float(frame) / 60.0f);
      window->SwapBuffers();
    }
    lb::RenderStats s = renderer->Stats();
    lb::Log::Info("render demo: ", s.drawCalls, " draw calls (", s.batches3d, " 3D, ", s.uiDrawCalls, " 2D), ",
                  s.instances, " instances, ", s.triangles, " triangles, ", s.uiQuads, " 2D quads");
    if (!options.screenshot.empty() && !renderer->WritePng(options.screenshot)) status = 1;
  }
  renderer.reset();  // the GL objects go while the context still exists
  return status;
}
