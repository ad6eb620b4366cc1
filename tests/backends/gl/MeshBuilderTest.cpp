// Built-in meshes are closed, outward-wound and of the documented size; custom mesh data is
// checked before it reaches the GPU. CPU only.
#include "backends/gl/MeshBuilder.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

namespace lb {
namespace {

// Signed volume by the divergence theorem: positive only when every face winds outward.
float SignedVolume(const MeshData& m) {
  float v = 0.0f;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 &a = m.positions[m.indices[t]], &b = m.positions[m.indices[t + 1]],
                    &c = m.positions[m.indices[t + 2]];
    // Each triangle forms a tetrahedron with the origin, and this is its signed volume. For the
    // unit box, 12 triangles of area 1/2 at distance 1/2 give 1/12 each, 1 in total.
    v += glm::dot(a, glm::cross(b, c)) / 6.0f;
  }
  return v;
}

struct Solid {
  const char* name;
  BuiltinMesh kind;
  float volume;      // of the ideal shape
  float tolerance;   // facets make the mesh a little smaller
  glm::vec3 extent;  // half size along each axis
};
void PrintTo(const Solid& s, std::ostream* os) { *os << s.name; }

class BuiltinMeshTest : public ::testing::TestWithParam<Solid> {};

TEST_P(BuiltinMeshTest, IsClosedOutwardAndOfItsSize) {
  const Solid& s = GetParam();
  MeshData m = BuildBuiltinMesh(s.kind);
  // Checked first, since an empty mesh would pass the loops below without testing anything.
  ASSERT_FALSE(m.indices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  ASSERT_EQ(m.normals.size(), m.positions.size());
  // ASSERT rather than EXPECT: SignedVolume uses these indices to read positions, so a bad one
  // must end the test here.
  for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
  for (const glm::vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
  // The tolerance is a fraction of the volume: 0.05 allows the sphere about 0.026 around 0.524. A
  // mesh wound inward gives a negative volume and fails.
  EXPECT_NEAR(SignedVolume(m), s.volume, s.volume * s.tolerance);
  // Starts outside any expected size, so the first vertex replaces both bounds.
  glm::vec3 hi(-1e9f), lo(1e9f);
  for (const glm::vec3& p : m.positions) {
    hi = glm::max(hi, p);
    lo = glm::min(lo, p);
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(hi[axis], s.extent[axis], 1e-4f) << "axis " << axis;
    // Testing the low side as well catches a mesh of the right size that is off centre.
    EXPECT_NEAR(lo[axis], -s.extent[axis], 1e-4f) << "axis " << axis;
  }
}

// The ideal volumes follow from radius 0.5: the sphere is 4/3 pi r^3 = pi/6, the cylinder pi/4
// times its height 2, and the capsule a cylinder of height 1 plus one whole sphere for its two
// caps.
constexpr float kPi = glm::pi<float>();
// The coin: a 0.08 thick disc of radius 0.5, plus a rim and bevel (between 0.0628 and 0.094).
INSTANTIATE_TEST_SUITE_P(
    Builtins, BuiltinMeshTest,
    ::testing::Values(Solid{"Box", BuiltinMesh::Box, 1.0f, 1e-5f, {0.5f, 0.5f, 0.5f}},
                      Solid{"Sphere", BuiltinMesh::Sphere, kPi / 6.0f, 0.05f, {0.5f, 0.5f, 0.5f}},
                      Solid{"Cylinder", BuiltinMesh::Cylinder, kPi * 0.25f * 2.0f, 0.03f, {0.5f, 1.0f, 0.5f}},
                      Solid{"Capsule", BuiltinMesh::Capsule, kPi * 0.25f + kPi / 6.0f, 0.05f, {0.5f, 1.0f, 0.5f}},
                      Solid{"Coin", BuiltinMesh::Coin, 0.078f, 0.2f, {0.5f, 0.5f, 0.06f}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BuiltinMesh, QuadIsOneSidedFacingMinusZ) {
  MeshData q = BuildBuiltinMesh(BuiltinMesh::Quad);
  ASSERT_EQ(q.indices.size(), 6u);
  for (size_t t = 0; t < 6; t += 3) {
    const glm::vec3 &a = q.positions[q.indices[t]], &b = q.positions[q.indices[t + 1]],
                    &c = q.positions[q.indices[t + 2]];
    // The cross product is twice the triangle's area long, so length 1 means area 1/2, and its
    // direction shows the winding.
    glm::vec3 n = glm::cross(b - a, c - a);
    EXPECT_LT(n.z, 0.0f);
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);  // two triangles of area 1/2
  }
}

// The last field is a fragment that the reported error has to contain, so the rest of the message
// may be reworded.
struct BadMesh {
  const char* name;
  std::vector<glm::vec3> vertices, normals;
  std::vector<uint32_t> indices;
  const char* error;
};
void PrintTo(const BadMesh& m, std::ostream* os) { *os << m.name; }

class CustomMeshTest : public ::testing::TestWithParam<BadMesh> {};

TEST_P(CustomMeshTest, BadDataIsRefusedWithAReason) {
  const BadMesh& c = GetParam();
  MeshData out;
  std::string error;
  EXPECT_FALSE(BuildCustomMesh(c.vertices, c.normals, c.indices, out, error));
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

// Runs counter-clockwise in the xy plane: (1,0,0) x (0,1,0) = (0,0,1), the normal expected in the
// last test.
const std::vector<glm::vec3> kTri = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
// Each row breaks one rule. With three vertices, index 3 is the first one past the end. Leaving
// out all normals is allowed, but one normal for three vertices is refused.
INSTANTIATE_TEST_SUITE_P(Cases, CustomMeshTest,
                         ::testing::Values(BadMesh{"Empty", {}, {}, {}, "no vertices"},
                                           BadMesh{"NotTriangles", kTri, {}, {0, 1}, "not a multiple of 3"},
                                           BadMesh{"IndexPastEnd", kTri, {}, {0, 1, 3}, "past the 3 vertices"},
                                           BadMesh{"NormalCount", kTri, {{0, 0, 1}}, {0, 1, 2}, "1 normals for 3"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CustomMesh, MissingNormalsAreComputedFromTheWinding) {
  MeshData out;
  std::string error;
  const uint32_t indices[] = {0, 1, 2};
  ASSERT_TRUE(BuildCustomMesh(kTri, {}, indices, out, error));
  // Exact comparison works because this triangle's normal has only the components 0 and 1.
  for (const glm::vec3& n : out.normals) EXPECT_EQ(n, glm::vec3(0, 0, 1));
}

}  // namespace
}  // namespace lb
