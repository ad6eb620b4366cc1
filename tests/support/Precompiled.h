// The headers nearly every test file parses, compiled once per build and reused by each test
// program (see tests/CMakeLists.txt): GoogleTest, JSON, glm and the standard library. Only
// outside headers belong here, so a test still has to include the project headers it uses.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>
