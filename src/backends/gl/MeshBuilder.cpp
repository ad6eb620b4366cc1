// The built-in meshes as lathe profiles (sphere, cylinder, capsule, coin) or flat faces (box,
// quad), plus the checks and normals for meshes the game builds itself.
#include "backends/gl/MeshBuilder.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace lb {

namespace {

// One piece of a profile in the (radius, height) plane with the normals at its two ends.
struct ProfileSegment {
  glm::vec2 a, b, na, nb;
};
using Profile = std::vector<ProfileSegment>;

// A straight segment with one normal. Profiles run from the bottom centre, up the outside, to
// the top centre, so the outward side of a segment is its direction turned clockwise.
ProfileSegment Flat(glm::vec2 a, glm::vec2 b) {
  glm::vec2 d = b - a;
  glm::vec2 n = glm::normalize(glm::vec2(d.y, -d.x));
  return {a, b, n, n};
}

// A smooth arc of a circle of radius r centred at height cy, from angle a0 to a1 (radians).
void Arc(Profile& profile, float r, float cy, float a0, float a1, int steps) {
  for (int i = 0; i < steps; ++i) {
    float t0 = a0 + (a1 - a0) * float(i) / float(steps);
    float t1 = a0 + (a1 - a0) * float(i + 1) / float(steps);
    glm::vec2 n0(std::cos(t0), std::sin(t0)), n1(std::cos(t1), std::sin(t1));
    profile.push_back({glm::vec2(0.0f, cy) + r * n0, glm::vec2(0.0f, cy) + r * n1, n0, n1});
  }
}

// Revolves the profile around the y axis with `slices` steps.
MeshData Lathe(const Profile& profile, int slices) {
  MeshData mesh;
  for (const ProfileSegment& s : profile) {
    auto base = uint32_t(mesh.positions.size());
    for (int i = 0; i <= slices; ++i) {
      float angle = glm::two_pi<float>() * float(i) / float(slices);
      float c = std::cos(angle), sn = std::sin(angle);
      mesh.positions.emplace_back(s.a.x * c, s.a.y, s.a.x * sn);
      mesh.normals.emplace_back(s.na.x * c, s.na.y, s.na.x * sn);
      mesh.positions.emplace_back(s.b.x * c, s.b.y, s.b.x * sn);
      mesh.normals.emplace_back(s.nb.x * c, s.nb.y, s.nb.x * sn);
    }
    for (int i = 0; i < slices; ++i) {
      uint32_t a0 = base + 2 * i, b0 = a0 + 1, a1 = a0 + 2, b1 = a0 + 3;
      mesh.indices.insert(mesh.indices.end(), {a0, b0, b1, a0, b1, a1});
    }
  }
  return mesh;
}

void Face(MeshData& mesh, glm::vec3 normal, glm::vec3 u, glm::vec3 v) {
  auto base = uint32_t(mesh.positions.size());
  glm::vec3 centre = normal * 0.5f;
  for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
    mesh.positions.push_back(centre + 0.5f * (c.x * u + c.y * v));
    mesh.normals.push_back(normal);
  }
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshData Box() {
  MeshData mesh;
  const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  Face(mesh, x, y, z);
  Face(mesh, -x, y, z);
  Face(mesh, y, z, x);
  Face(mesh, -y, z, x);
  Face(mesh, z, x, y);
  Face(mesh, -z, x, y);
  return mesh;
}

// A face like Face's, cut into `slices` strips across its v direction.
void SlicedFace(MeshData& mesh, glm::vec3 normal, glm::vec3 u, glm::vec3 v, int slices) {
  auto base = uint32_t(mesh.positions.size());
  const glm::vec3 centre = normal * 0.5f;
  for (int i = 0; i <= slices; ++i) {
    const float t = -1.0f + 2.0f * float(i) / float(slices);
    for (float s : {-1.0f, 1.0f}) {
      mesh.positions.push_back(centre + 0.5f * (s * u + t * v));
      mesh.normals.push_back(normal);
    }
  }
  for (int i = 0; i < slices; ++i) {
    const uint32_t a = base + uint32_t(2 * i), b = a + 1, c = a + 3, d = a + 2;
    mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
  }
}

MeshData Quad() {
  MeshData mesh;
  mesh.positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  mesh.normals.assign(4, glm::vec3(0, 0, -1));
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

MeshData Cylinder() {
  Profile p{Flat({0, -1}, {0.5f, -1}), Flat({0.5f, -1}, {0.5f, 1}), Flat({0.5f, 1}, {0, 1})};
  return Lathe(p, 24);
}

MeshData Sphere() {
  Profile p;
  Arc(p, 0.5f, 0.0f, -glm::half_pi<float>(), glm::half_pi<float>(), 12);
  return Lathe(p, 20);
}

MeshData Capsule() {
  Profile p;
  Arc(p, 0.5f, -0.5f, -glm::half_pi<float>(), 0.0f, 6);
  p.push_back({{0.5f, -0.5f}, {0.5f, 0.5f}, {1, 0}, {1, 0}});
  Arc(p, 0.5f, 0.5f, 0.0f, glm::half_pi<float>(), 6);
  return Lathe(p, 20);
}

// A coin: a sunken face inside a raised rim with a bevelled edge, built along y, then turned
// so its faces look along -z and +z.
MeshData Coin() {
  const glm::vec2 pts[] = {{0, -0.04f},   {0.36f, -0.04f}, {0.40f, -0.06f}, {0.46f, -0.06f}, {0.5f, -0.03f},
                           {0.5f, 0.03f}, {0.46f, 0.06f},  {0.40f, 0.06f},  {0.36f, 0.04f},  {0, 0.04f}};
  Profile p;
  for (size_t i = 0; i + 1 < std::size(pts); ++i) p.push_back(Flat(pts[i], pts[i + 1]));
  MeshData mesh = Lathe(p, 32);
  // A quarter turn about x: y goes to z, z to -y (a rotation, so the winding stays right).
  auto turn = [](glm::vec3 v) { return glm::vec3(v.x, -v.z, v.y); };
  for (glm::vec3& v : mesh.positions) v = turn(v);
  for (glm::vec3& n : mesh.normals) n = turn(n);
  return mesh;
}

}  // namespace

MeshData BuildSlicedBox(int slices) {
  MeshData mesh;
  const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  slices = std::max(slices, 1);
  SlicedFace(mesh, x, y, z, slices);
  SlicedFace(mesh, -x, y, z, slices);
  SlicedFace(mesh, y, x, z, slices);
  SlicedFace(mesh, -y, x, z, slices);
  Face(mesh, z, x, y);
  Face(mesh, -z, x, y);
  OrientTriangles(mesh);
  return mesh;
}

MeshData BuildBuiltinMesh(BuiltinMesh kind) {
  MeshData mesh;
  switch (kind) {
    case BuiltinMesh::Box: mesh = Box(); break;
    case BuiltinMesh::Sphere: mesh = Sphere(); break;
    case BuiltinMesh::Cylinder: mesh = Cylinder(); break;
    case BuiltinMesh::Capsule: mesh = Capsule(); break;
    case BuiltinMesh::Quad: mesh = Quad(); break;
    case BuiltinMesh::Coin: mesh = Coin(); break;
  }
  OrientTriangles(mesh);
  return mesh;
}

void OrientTriangles(MeshData& mesh) {
  std::vector<uint32_t> kept;
  kept.reserve(mesh.indices.size());
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    const glm::vec3& pa = mesh.positions[a];
    glm::vec3 face = glm::cross(mesh.positions[b] - pa, mesh.positions[c] - pa);
    if (glm::dot(face, face) < 1e-14f) continue;  // the pole of a lathe: no area
    glm::vec3 n = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    if (glm::dot(face, n) < 0.0f) std::swap(b, c);
    kept.insert(kept.end(), {a, b, c});
  }
  mesh.indices = std::move(kept);
}

std::vector<glm::vec3> SmoothNormals(std::span<const glm::vec3> positions, std::span<const uint32_t> indices) {
  std::vector<glm::vec3> normals(positions.size(), glm::vec3(0.0f));
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    const glm::vec3& a = positions[indices[t]];
    // The cross product's length is twice the area: larger faces weigh more.
    glm::vec3 face = glm::cross(positions[indices[t + 1]] - a, positions[indices[t + 2]] - a);
    for (int k = 0; k < 3; ++k) normals[indices[t + k]] += face;
  }
  for (glm::vec3& n : normals) {
    float len = glm::length(n);
    n = len > 0.0f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
  }
  return normals;
}

bool BuildCustomMesh(std::span<const glm::vec3> vertices, std::span<const glm::vec3> normals,
                     std::span<const uint32_t> indices, MeshData& out, std::string& error) {
  if (vertices.empty() || indices.empty()) {
    error = "no vertices or no triangles";
    return false;
  }
  if (indices.size() % 3 != 0) {
    error = "index count " + std::to_string(indices.size()) + " is not a multiple of 3";
    return false;
  }
  if (!normals.empty() && normals.size() != vertices.size()) {
    error = std::to_string(normals.size()) + " normals for " + std::to_string(vertices.size()) + " vertices";
    return false;
  }
  for (uint32_t i : indices) {
    if (i >= vertices.size()) {
      error = "index " + std::to_string(i) + " past the " + std::to_string(vertices.size()) + " vertices";
      return false;
    }
  }
  out.positions.assign(vertices.begin(), vertices.end());
  out.indices.assign(indices.begin(), indices.end());
  out.normals = normals.empty() ? SmoothNormals(vertices, indices)
                                : std::vector<glm::vec3>(normals.begin(), normals.end());
  return true;
}

}  // namespace lb
