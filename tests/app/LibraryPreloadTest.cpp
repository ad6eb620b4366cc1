// The loader warm-up: what it loads is found loaded by its real user afterwards, and a library
// that is not there costs nothing but a smaller count.
#include "app/LibraryPreload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <dlfcn.h>

namespace lb::app {
namespace {

bool IsLoaded(const char* name) {
  void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);  // only the reference NOLOAD added
  return handle != nullptr;
}

TEST(LibraryPreload, TheWindowsLibrariesAreLoadedBeforeSdlAsksForThem) {
  void* probe = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!probe) GTEST_SKIP() << "no libGL.so.1 on this machine";
  dlclose(probe);
  LibraryPreload preload(true, {"liblanebeat-no-such-module.so"});
  // The GL library and Mesa's GLX at least; the missing module is not counted.
  EXPECT_GE(preload.Wait(), 2);
  EXPECT_TRUE(IsLoaded("libGL.so.1"));
  EXPECT_TRUE(IsLoaded("libGLX_mesa.so.0"));
  EXPECT_EQ(preload.Wait(), preload.Wait()) << "waiting twice is harmless";
}

// With another vendor's GL, Mesa's libraries (LLVM among them) are not worth a load.
TEST(LibraryPreload, AnotherGlVendorLoadsOnlyTheDispatcher) {
  void* probe = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!probe) GTEST_SKIP() << "no libGL.so.1 on this machine";
  dlclose(probe);
  const char* before = std::getenv("__GLX_VENDOR_LIBRARY_NAME");
  const std::string saved = before ? before : "";
  setenv("__GLX_VENDOR_LIBRARY_NAME", "nvidia", 1);
  EXPECT_TRUE(MesaIsNotTheVendor());
  EXPECT_EQ(LoadGraphicsLibraries(), 1);
  setenv("__GLX_VENDOR_LIBRARY_NAME", "mesa", 1);
  EXPECT_FALSE(MesaIsNotTheVendor());
  EXPECT_GE(LoadGraphicsLibraries(), 2);
  if (before) setenv("__GLX_VENDOR_LIBRARY_NAME", saved.c_str(), 1);
  else unsetenv("__GLX_VENDOR_LIBRARY_NAME");
}

TEST(LibraryPreload, ModulesAloneAndMissingOnes) {
  LibraryPreload preload(false, {"libm.so.6", "/nonexistent/libnothing.so"});
  EXPECT_EQ(preload.Wait(), 1);
}

}  // namespace
}  // namespace lb::app
