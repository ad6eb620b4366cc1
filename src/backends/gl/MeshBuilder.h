// Mesh data on the CPU: the procedural built-in meshes, checks of custom meshes, and normals.
// Built-ins are made by revolving a profile around an axis; a last pass turns every triangle
// so its winding agrees with its normals, which keeps back-face culling honest.
#pragma once

#include "platform/Render.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lb {

struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;  // one per position
  std::vector<uint32_t> indices;   // three per triangle
};

/// The procedural mesh `kind`, sized as Render.h describes.
MeshData BuildBuiltinMesh(BuiltinMesh kind);

/// The built-in box with its four long faces cut into `slices` strips along z, for boxes long
/// enough in depth that the course bend, applied per vertex, must follow them (a face drawn
/// from its two ends only would cut the bend's curve as a straight chord).
MeshData BuildSlicedBox(int slices);

/// Copies custom mesh data, computing smooth normals when none are given. Returns false and
/// fills `error` when the data cannot make a mesh.
bool BuildCustomMesh(std::span<const glm::vec3> vertices, std::span<const glm::vec3> normals,
                     std::span<const uint32_t> indices, MeshData& out, std::string& error);

/// Area-weighted vertex normals of the triangles.
std::vector<glm::vec3> SmoothNormals(std::span<const glm::vec3> positions, std::span<const uint32_t> indices);

/// Drops degenerate triangles and flips those whose winding disagrees with their normals.
void OrientTriangles(MeshData& mesh);

}  // namespace lb
