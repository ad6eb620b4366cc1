// The 3D path on a real GL context: culling for both handednesses, a screenshot of a few
// boxes, instancing into one draw, off-screen cameras, the course bend and fog.
#include "GlTestSupport.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

namespace lb::test {
namespace {

// Builds translate times scale, so a point is scaled about the mesh's own origin first and then
// moved. The scale therefore never shifts p: At({0, 0, 600}, glm::vec3(60.0f)) still sits at z
// 600.
glm::mat4 At(glm::vec3 p, glm::vec3 s = glm::vec3(1.0f)) { return glm::scale(glm::translate(glm::mat4(1.0f), p), s); }

// ---- Front faces: the side facing the camera is drawn, for either handedness ----

struct Handedness {
  const char* name;
  bool leftHanded;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages;
// without it the parameter would appear as raw bytes.
void PrintTo(const Handedness& h, std::ostream* os) { *os << h.name; }

class FrontFaceTest : public GlTest, public ::testing::WithParamInterface<Handedness> {};

// Tells the two sides of a box apart by brightness. The near face is turned against the light and
// shows full red, while the inside of the far face would get ambient light only, so a dim centre
// pixel means the near face was culled.
TEST_P(FrontFaceTest, LitFaceTowardsTheCameraIsDrawn) {
  const bool lh = GetParam().leftHanded;
  // A left-handed view looks along +z and a right-handed one along -z. Box and light both follow
  // this vector, so the two cases see the same picture.
  const glm::vec3 forward(0, 0, lh ? 1.0f : -1.0f);
  CameraSetup cam;
  float aspect = float(size_.x) / float(size_.y);
  // View and projection must share a handedness. A left-handed view gives points ahead a positive
  // z, which a right-handed projection treats as behind the camera and clips.
  cam.view = lh ? glm::lookAtLH(glm::vec3(0), forward, glm::vec3(0, 1, 0))
                : glm::lookAtRH(glm::vec3(0), forward, glm::vec3(0, 1, 0));
  cam.projection = lh ? glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.1f, 100.0f)
                      : glm::perspectiveRH_NO(glm::radians(60.0f), aspect, 0.1f, 100.0f);
  // Light travelling away from the camera: the near face is fully lit, the far one only ambient.
  DirectionalLight light;
  light.direction = forward;
  renderer_->SetLight(light);
  MaterialId red = renderer_->CreateMaterial(Shading::Lit);
  renderer_->SetMaterialVector(red, "_Color", {1, 0, 0, 1});
  MeshId box = renderer_->CreateBuiltinMesh(BuiltinMesh::Box);

  renderer_->BeginFrame(size_);
  renderer_->SetCamera(cam);
  renderer_->Submit(box, red, At(forward * 5.0f));
  renderer_->EndFrame();

  glm::u8vec4 centre = Screen().At(size_.x / 2, size_.y / 2);
  EXPECT_GT(centre.r, 240) << "the far, unlit inside face was drawn: culling kept the wrong side";
  EXPECT_LT(centre.g, 30);
}

// The suffix function turns each case name into part of the test name, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Both, FrontFaceTest,
                         ::testing::Values(Handedness{"LeftHanded", true}, Handedness{"RightHanded", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- A few coloured boxes, and their screenshot ----

TEST_F(GlTest, ColouredBoxesRenderAndThePngHoldsTheFrame) {
  MeshId box = renderer_->CreateBuiltinMesh(BuiltinMesh::Box);
  const glm::vec4 colours[] = {{1, 0.1f, 0.1f, 1}, {0.1f, 1, 0.1f, 1}, {0.1f, 0.1f, 1, 1}};
  renderer_->BeginFrame(size_);
  renderer_->SetCamera(ForwardCamera());
  for (int i = 0; i < 3; ++i) {
    MaterialId m = renderer_->CreateMaterial(Shading::Lit);
    renderer_->SetMaterialVector(m, "_Color", colours[i]);
    renderer_->Submit(box, m, At({float(i - 1) * 1.2f, 0, 8}));
  }
  renderer_->EndFrame();

  Image frame = Screen();
  // Four is the three box colours plus the background; shading may add more, hence a lower bound.
  EXPECT_GE(frame.DistinctColours(), 4) << "the frame is one flat colour";
  // Each box shows its own colour at its place (left to right: red, green, blue).
  const int y = size_.y / 2;
  for (int i = 0; i < 3; ++i) {
    // The outer boxes are probed 67 pixels left and right of the middle, the centre box at the
    // middle itself. The signed vector lets the sums below exceed 255 without wrapping.
    glm::ivec4 c(frame.At(size_.x / 2 + (i - 1) * 67, y));
    // The modulo picks the two channels the box should not have: box 2 is blue (channel 2) and is
    // compared with channels 0 and 1.
    EXPECT_GT(c[i], c[(i + 1) % 3] + 60) << "box " << i;
    EXPECT_GT(c[i], c[(i + 2) % 3] + 60) << "box " << i;
  }

  auto path = TempDir() / "shot.png";
  ASSERT_TRUE(renderer_->WritePng(path));
  int w = 0, h = 0, channels = 0;
  // Asking for 4 channels forces RGBA whatever the file stores, so the bytes line up with the
  // frame's own.
  stbi_uc* png = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(png, nullptr);
  // The size checks must come before the comparison: std::equal gets no end for the decoded buffer
  // and would read past it if the PNG were smaller.
  ASSERT_EQ(w, frame.width);
  ASSERT_EQ(h, frame.height);
  EXPECT_TRUE(std::equal(frame.rgba.begin(), frame.rgba.end(), png)) << "the PNG is not the frame, top-down";
  stbi_image_free(png);
}

// A camera's depth clear waits for its first batch; a camera after it that does not clear must
// still draw on the cleared depth, and the frame must not change for a camera that drew nothing.
TEST_F(GlTest, DepthClearedByACameraThatDrawsNothingHoldsForTheNextCamera) {
  // The far blue box can show through the near red one only if the depth left by the first camera
  // is gone. The last camera clears nothing, so the result depends solely on the middle camera,
  // which submits nothing.
  MeshId box = renderer_->CreateBuiltinMesh(BuiltinMesh::Box);
  MaterialId unlit = renderer_->CreateMaterial(Shading::Unlit);
  for (const bool middleClears : {true, false}) {
    renderer_->BeginFrame(size_);
    renderer_->SetCamera(ForwardCamera({0, 0, 0, 1}));
    renderer_->Submit(box, unlit, At({0, 0, 5}, glm::vec3(3.0f)), {1, 0, 0, 1});  // near, red
    CameraSetup middle = ForwardCamera();
    middle.clear = middleClears ? CameraClear::DepthOnly : CameraClear::Nothing;
    renderer_->SetCamera(middle);  // draws nothing
    CameraSetup last = ForwardCamera();
    last.clear = CameraClear::Nothing;
    renderer_->SetCamera(last);
    renderer_->Submit(box, unlit, At({0, 0, 20}, glm::vec3(3.0f)), {0, 0, 1, 1});  // far, blue
    renderer_->EndFrame();
    // With the depth cleared, blue at z 20 passes the depth test and covers red at z 5; without
    // it, red's nearer depth rejects blue.
    const glm::u8vec4 want = middleClears ? glm::u8vec4(0, 0, 255, 255) : glm::u8vec4(255, 0, 0, 255);
    EXPECT_EQ(Screen().At(size_.x / 2, size_.y / 2), want) << (middleClears ? "cleared" : "not cleared");
  }
}

TEST_F(GlTest, ScreenshotFailsCleanlyBeforeAFrameAndOnABadPath) {
  LogCapture log;
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  EXPECT_FALSE(renderer_->ReadPixels(rgba, w, h));
  // An empty frame is enough to make a picture available, so the failure below comes from the
  // missing folders and not from a missing frame.
  renderer_->BeginFrame(size_);
  renderer_->EndFrame();
  EXPECT_FALSE(renderer_->WritePng(TempDir() / "no" / "such" / "folder" / "shot.png"));
  EXPECT_TRUE(log.Contains("screenshot not saved"));
}

// ---- Instancing: one draw per (mesh, material) per camera ----

struct BatchCase {
  const char* name;
  // Must divide 200 evenly. With 3, 200 / 3 is 66 and object 199 would pick index 3, past the end
  // of the materials.
  int materials;    // the 200 objects are spread over this many materials
  int meshes;       // and this many meshes
  bool ownColours;  // each object passes its own colour
  int cameras;
  // Materials times meshes times cameras in the cases below, since every pairing used by a camera
  // needs its own draw. Own colours leave it unchanged because they travel with each instance.
  int expectedBatches;
};
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class InstancingTest : public GlTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(InstancingTest, ObjectsOfOneMeshAndMaterialShareADraw) {
  const BatchCase& c = GetParam();
  std::vector<MaterialId> materials;
  std::vector<MeshId> meshes;
  for (int i = 0; i < c.materials; ++i) materials.push_back(renderer_->CreateMaterial(Shading::Course));
  for (int i = 0; i < c.meshes; ++i)
    meshes.push_back(renderer_->CreateBuiltinMesh(i ? BuiltinMesh::Sphere : BuiltinMesh::Box));
  renderer_->BeginFrame(size_);
  for (int cam = 0; cam < c.cameras; ++cam) {
    renderer_->SetCamera(ForwardCamera());
    for (int i = 0; i < 200; ++i) {
      glm::mat4 m = At({float(i % 20) - 10.0f, float(i / 20) - 5.0f, 30.0f});
      // Meshes alternate from object to object while materials come in consecutive blocks (0 to
      // 99, then 100 to 199 for two). The two-mesh case thus needs submissions that are not
      // neighbours to be gathered into one batch.
      MeshId mesh = meshes[size_t(i % c.meshes)];
      MaterialId mat = materials[size_t(i / (200 / c.materials))];
      if (c.ownColours) renderer_->Submit(mesh, mat, m, {float(i) / 200.0f, 0.5f, 0.2f, 1.0f});
      else renderer_->Submit(mesh, mat, m);
    }
  }
  renderer_->EndFrame();
  RenderStats s = renderer_->Stats();
  EXPECT_EQ(s.batches3d, c.expectedBatches);
  // Nothing 2D is drawn here, so total draw calls must equal the 3D batches; bringing the frame to
  // the screen must not add to the count.
  EXPECT_EQ(s.drawCalls, c.expectedBatches);
  // Instances are summed over cameras: two cameras give 400 even though the same 200 placements
  // are submitted twice.
  EXPECT_EQ(s.instances, 200 * c.cameras);
  EXPECT_EQ(s.cameras, c.cameras);
  EXPECT_EQ(s.rejected, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstancingTest,
                         ::testing::Values(BatchCase{"OneMeshOneMaterial", 1, 1, false, 1, 1},
                                           BatchCase{"PerInstanceColours", 1, 1, true, 1, 1},
                                           BatchCase{"TwoMaterials", 2, 1, false, 1, 2},
                                           BatchCase{"TwoMeshes", 1, 2, false, 1, 2},
                                           BatchCase{"TwoCameras", 1, 1, false, 2, 2}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Off-screen cameras ----

TEST_F(GlTest, CameraIntoARenderTargetReadsTopDownAndDrawsUpright) {
  RenderTargetId target = renderer_->CreateRenderTarget(64, 32);
  ASSERT_NE(target, 0);
  MeshId box = renderer_->CreateBuiltinMesh(BuiltinMesh::Box);
  MaterialId white = renderer_->CreateMaterial(Shading::Unlit);
  CameraSetup cam = ForwardCamera({0, 0, 1, 1});
  // The aspect is the target's own, 64 / 32 = 2, and not the window's; otherwise the picture would
  // be stretched.
  cam.projection = glm::perspectiveLH_NO(glm::radians(60.0f), 2.0f, 0.1f, 100.0f);
  cam.target = target;

  renderer_->BeginFrame(size_);
  renderer_->SetCamera(cam);
  renderer_->Submit(box, white, At({0, 2.0f, 5}, {3.0f, 1.5f, 1.0f}));  // the upper part only
  // Drawn at the target's exact size in the top-left corner, so a screen pixel and a target pixel
  // with the same coordinates show the same point.
  renderer_->DrawImage(renderer_->RenderTargetTexture(target), {0, 0}, {64, 32});
  renderer_->EndFrame();

  Image off;
  ASSERT_TRUE(renderer_->ReadTargetPixels(target, off.rgba, off.width, off.height));
  ASSERT_EQ(off.width, 64);
  ASSERT_EQ(off.height, 32);
  // Row 0 is the top. A vertically flipped read would find the box near row 28 and the blue clear
  // colour at row 4, so the two probes together catch it.
  EXPECT_GT(off.At(32, 4).r, 200) << "the box belongs in the top rows";
  EXPECT_EQ(off.At(32, 28), glm::u8vec4(0, 0, 255, 255));
  // The target's image on the screen is the right way up as well.
  Image screen = Screen();
  EXPECT_GT(screen.At(32, 4).r, 200);
  EXPECT_LT(screen.At(32, 28).r, 30);
  EXPECT_GT(screen.At(32, 28).b, 200);
}

// ---- Course shading: bent down with distance, fogged far away ----

TEST_F(GlTest, CourseMaterialBendsDownAndFadesIntoFog) {
  renderer_->SetGlobalVector("_CamPos", glm::vec4(0.0f));
  renderer_->SetGlobalVector("_Curvature", {0.002f, 0, 0, 0});
  renderer_->SetGlobalVector("_FogColor", {1, 0, 1, 1});
  renderer_->SetGlobalVector("_FogRange", {120, 520, 0, 0});
  MeshId box = renderer_->CreateBuiltinMesh(BuiltinMesh::Box);
  auto material = [&](Shading s) {
    MaterialId m = renderer_->CreateMaterial(s);
    renderer_->SetMaterialVector(m, "_Color", {0, 1, 0, 1});
    return m;
  };
  // Draws one green box on black and returns the first row from the top, in the middle column,
  // where green shows: the box's upper edge. It gives -1 when no green is found, which the
  // assertions rule out before the rows are compared.
  auto rowOfGreen = [&](Shading s, float z, float scale) {
    renderer_->BeginFrame(size_);
    renderer_->SetCamera(ForwardCamera({0, 0, 0, 1}));
    renderer_->Submit(box, material(s), At({0, 0, z}, glm::vec3(scale)));
    renderer_->EndFrame();
    Image img = Screen();
    for (int y = 0; y < img.height; ++y)
      if (img.At(size_.x / 2, y).g > 40) return y;
    return -1;
  };
  // Lit shading serves as the unbent reference; both calls use the same camera, place and size, so
  // a difference in row comes from the shading.
  int lit = rowOfGreen(Shading::Lit, 200.0f, 20.0f);
  int course = rowOfGreen(Shading::Course, 200.0f, 20.0f);
  ASSERT_GE(lit, 0);
  ASSERT_GE(course, 0);
  EXPECT_GT(course, lit + 40) << "the course box should sit lower on screen";

  // Beyond the fog range a course box takes the fog colour.
  renderer_->SetGlobalVector("_Curvature", glm::vec4(0.0f));
  // The bend was switched off above so that a box at z 600, past the fog's end at 520, stays in
  // the middle of the view where it is probed.
  renderer_->BeginFrame(size_);
  renderer_->SetCamera(ForwardCamera({0, 0, 0, 1}));
  renderer_->Submit(box, material(Shading::Course), At({0, 0, 600}, glm::vec3(60.0f)));
  renderer_->EndFrame();
  glm::u8vec4 far = Screen().At(size_.x / 2, size_.y / 2);
  EXPECT_GT(far.r, 240);
  // Magenta has no green and the box has nothing but green, so leftover green would reveal
  // incomplete fog.
  EXPECT_LT(far.g, 15);
  EXPECT_GT(far.b, 240);
}

// ---- Custom meshes and bad input ----

TEST_F(GlTest, CustomTriangleIsDrawn) {
  // The corners are already in world space, hence the identity matrix at submission. Seen from the
  // camera they run clockwise, which is the order drawn as a front face here; the empty normals do
  // not matter to unlit shading.
  const glm::vec3 vertices[] = {{-1, -1, 4}, {0, 1, 4}, {1, -1, 4}};
  const uint32_t indices[] = {0, 1, 2};
  MeshId tri = renderer_->CreateMesh(vertices, {}, indices);
  ASSERT_NE(tri, 0);
  MaterialId m = renderer_->CreateMaterial(Shading::Unlit);
  renderer_->SetMaterialVector(m, "_Color", {1, 1, 0, 1});
  renderer_->BeginFrame(size_);
  renderer_->SetCamera(ForwardCamera({0, 0, 0, 1}));
  renderer_->Submit(tri, m, glm::mat4(1.0f));
  renderer_->EndFrame();
  EXPECT_EQ(Screen().At(size_.x / 2, size_.y / 2), glm::u8vec4(255, 255, 0, 255));
}

TEST_F(GlTest, BadSubmissionsAreCountedLoggedAndDropped) {
  LogCapture log;
  MeshId box = renderer_->CreateBuiltinMesh(BuiltinMesh::Box);
  MaterialId m = renderer_->CreateMaterial(Shading::Lit);
  MeshId gone = renderer_->CreateBuiltinMesh(BuiltinMesh::Sphere);
  // Destroying the mesh before the frame leaves a handle that was once valid, a different case
  // from 999.
  renderer_->DestroyMesh(gone);
  renderer_->BeginFrame(size_);
  // Has to stay ahead of SetCamera: mesh and material are valid, so the missing camera is the only
  // reason to refuse it.
  renderer_->Submit(box, m, At({0, 0, 5}));  // no camera yet
  renderer_->SetCamera(ForwardCamera());
  renderer_->Submit(999, m, At({0, 0, 5}));
  renderer_->Submit(box, 999, At({0, 0, 5}));
  renderer_->Submit(gone, m, At({0, 0, 5}));
  renderer_->Submit(box, m, At({0, 0, 5}));
  renderer_->EndFrame();
  RenderStats s = renderer_->Stats();
  // The four are no camera, unknown mesh, unknown material and destroyed mesh. The single instance
  // shows that bad calls do not spoil a good one that follows.
  EXPECT_EQ(s.rejected, 4);
  EXPECT_EQ(s.instances, 1);
  EXPECT_TRUE(log.Contains("no camera"));
  EXPECT_TRUE(log.Contains("unknown mesh"));

  const glm::vec3 v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Three vertices allow indices 0 to 2, so 3 is the smallest index out of range. Refusal is
  // reported by the handle 0.
  const uint32_t outOfRange[] = {0, 1, 3};
  EXPECT_EQ(renderer_->CreateMesh(v, {}, outOfRange), 0);
  EXPECT_TRUE(log.Contains("mesh refused"));
  // A 2 by 2 RGBA image needs 16 bytes and this holds 12, as if it had three channels.
  const uint8_t pixels[4 * 3] = {};
  EXPECT_EQ(renderer_->CreateTexture(2, 2, pixels), 0);
  EXPECT_TRUE(log.Contains("texture refused"));
}

}  // namespace
}  // namespace lb::test
