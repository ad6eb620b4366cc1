// The loader warm-up: what it loads is found loaded by its real user afterwards, and a library
// that is not there costs nothing but a smaller count.
#include "app/LibraryPreload.h"

#include <gtest/gtest.h>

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

TEST(LibraryPreload, ModulesAloneAndMissingOnes) {
  LibraryPreload preload(false, {"libm.so.6", "/nonexistent/libnothing.so"});
  EXPECT_EQ(preload.Wait(), 1);
}

}  // namespace
}  // namespace lb::app
