// Loads the WebKitGTK module with dlopen on first use. The module stays loaded to the end of the
// process (GTK cannot be unloaded safely); the service it made is destroyed with the loader.
#include "backends/webkit/WebKitLoader.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#ifndef LB_WEBKIT_MODULE
#define LB_WEBKIT_MODULE ""
#endif

namespace lb {

WebKitLoader::~WebKitLoader() { service_.reset(); }

std::string WebKitLoader::ModulePath() {
  if (const char* env = std::getenv("LANEBEAT_WEBKIT_MODULE"); env && *env) return env;
  if (std::filesystem::path found = FindModule("lanebeat_webkit.so"); !found.empty()) return found.string();
  return LB_WEBKIT_MODULE;
}

bool WebKitLoader::Load() {
  if (tried_) return service_ != nullptr;
  tried_ = true;
  const std::string path = ModulePath();
  if (path.empty()) {
    Log::Error("webview: this build has no web-view module; pages are not shown");
    return false;
  }
  module_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module_) {
    Log::Error("webview: cannot load ", path, ": ", ::dlerror(), "; pages are not shown");
    return false;
  }
  auto create = reinterpret_cast<LanebeatCreateWebKitServiceFn>(::dlsym(module_, LB_WEBKIT_FACTORY));
  if (!create) {
    Log::Error("webview: ", path, " has no ", LB_WEBKIT_FACTORY, "; pages are not shown");
    return false;
  }
  WebViewHost host = host_;
  host.log = [](bool error, const std::string& line) {
    if (error) Log::Error(line);
    else Log::Info(line);
  };
  service_.reset(create(&host));
  if (service_) Log::Info("webview: WebKitGTK loaded from ", path);
  return service_ != nullptr;
}

std::unique_ptr<WebView> WebKitLoader::Create(const WebViewOptions& options, WebViewCallbacks callbacks) {
  if (!Load()) return nullptr;
  return service_->Create(options, std::move(callbacks));
}

void WebKitLoader::Pump() {
  if (service_) service_->Pump();
}

}  // namespace lb
