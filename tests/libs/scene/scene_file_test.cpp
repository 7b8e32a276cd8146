// The scene file library: writer -> reader round trips for every object class, what
// loading derives, the tree walk's edge cases, and a table of damaged files with the
// message each gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "libs/scene/chunk_walker.h"
#include "scene_samples.h"

namespace {

using namespace scenetest;

// With the default options the arrays are copied out of the bytes, which is why callers may pass a
// temporary such as f.bytes() or w.take(). With borrowBytes set the scene points into the vector,
// so the vector must then outlive the scene.
LoadResult Load(const std::vector<uint8_t>& bytes, Scene& scene, LoadOptions options = {}) {
  return LoadScene(bytes.data(), bytes.size(), scene, options);
}

// Overwrites four bytes of a finished file with memcpy, since a field may sit at any remainder:
// the map's total size patched further down is at byte 20 + 117 + 16 = 153. There is no bounds
// check, so the caller must keep at + 4 within the vector.
void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
  std::memcpy(bytes.data() + at, &v, 4);
}

// A scene with one object of every class, every field set to something recognisable.
std::vector<uint8_t> EveryClass() {
  // add() hands back a reference to the object the builder now holds, so fields can still be
  // changed until bytes() writes the file. The values differ from one another so that
  // EveryClassReadsBackItsFields can tell a swapped or shifted field from a right one; changing
  // one here means changing it there.
  FileBuilder f;
  auto& camera = f.add(Camera(3, 4));
  camera.reference = 17;
  camera.unused = 2.5f;
  f.add(Transform(3, 1, 2, 3)).scale[1] = 4;
  f.add(Transform(4, 0, 5, 0));
  f.add(std::make_unique<SceneTarget>()).id = 4;
  f.add(Helper(5, "particle")).unused = 99;
  f.add(Transform(5));
  auto& light = f.add(Light(6));
  light.spot = 1, light.hotspot = 64, light.attenuate = 1, light.attenuationEnd = 8;
  light.colour[0] = 0.5f, light.multiplier = 2, light.affectsSpecular = 0;
  // Even fields the loader has no use for must survive a round trip, so they get distinct values:
  // unused[13] is 113 and is looked up by that number later.
  for (int i = 0; i < 14; ++i) light.unused[i] = 100 + i;
  f.add(Transform(6, 0, 10, 0));
  f.add(Mesh(7, 2, 1));
  f.add(Transform(7));
  auto& material = f.add(Material(1));
  material.twoSided = 1, material.wire = 1, material.wireWidth = 3;
  material.specular[0] = 0.5f, material.specularLevel = 0.5f, material.opacity = 0.25f;
  auto base = std::make_unique<SceneMap>();
  base->kind = kMapBase, base->textureId = 8, base->unused[3] = 7;
  auto reflection = std::make_unique<SceneMap>();
  reflection->kind = kMapReflection, reflection->textureId = 9;
  // The raw pointers are taken before the unique_ptrs are moved into the builder. Moving a
  // unique_ptr does not move the object it owns, so they stay valid as long as the builder lives.
  material.maps = {base.get(), reflection.get()};
  f.add(std::move(base));  // owned by the builder; written only as the material's children
  f.add(std::move(reflection));
  f.add(Texture(8, 2, 3, 4));
  auto& blank = f.add(std::make_unique<SceneTexture>());
  blank.id = 9;
  // A sample is three position floats and a quaternion with w last. The second one, (0, 0, 1, 0),
  // is half a turn about z, and the interval of 5 puts it at 0.5 on the time axis.
  f.add(Controller(7, {{0, 0, 0, 0, 0, 0, 1}, {1, 2, 3, 0, 0, 1, 0}}, 5));
  auto still = std::make_unique<SceneController>();
  // A controller without samples must still be written and read back, but gives no keys and no
  // tracks.
  still->hasSamples = 0, still->kind = 2;
  f.add(std::move(still));
  return f.bytes();
}

// Comparing whole files byte for byte covers fields that no accessor shows, as well as the order
// of the chunks and their sizes.
TEST(SceneFile, WritingWhatWasReadGivesTheSameBytes) {
  const std::vector<uint8_t> bytes = EveryClass();
  Scene scene;
  LoadResult r = Load(bytes, scene);
  ASSERT_TRUE(r.ok()) << r.message;
  std::vector<uint8_t> again;
  std::string why;
  ASSERT_TRUE(WriteScene(scene, again, why)) << why;
  // The two maps written loose at the top level come back too, after the material.
  EXPECT_EQ(again, bytes);
}

// A material's alpha mode and cut-off follow its older fields only when they say something (or
// were read): a file without them reads as opaque and writes back the same, one with them
// round-trips, and a mode outside the three is refused.
TEST(SceneFile, MaterialAlphaFieldsAreOptional) {
  // Builds a file holding just one material, so that the alpha fields, when written, are its last
  // eight bytes.
  auto file = [](int32_t mode, float cutoff) {
    FileBuilder f;
    auto& m = f.add(Material(1));
    m.alphaMode = mode, m.alphaCutoff = cutoff;
    return f.bytes();
  };
  const std::vector<uint8_t> older = file(kAlphaOpaque, 0.5f), mask = file(kAlphaMask, 0.3f);
  ASSERT_EQ(mask.size(), older.size() + 8);  // the material's payload ends the file
  std::vector<uint8_t> bad = mask;
  // The last eight bytes are the mode and then the cut-off, four bytes each, so the mode starts at
  // size - 8. The value 7 lies outside the three known modes.
  PutInt(bad, bad.size() - 8, 7);
  const struct {
    const std::vector<uint8_t>* bytes;
    int32_t mode;
    float cutoff;
  } cases[] = {{&older, kAlphaOpaque, 0.5f}, {&mask, kAlphaMask, 0.3f}};
  for (const auto& c : cases) {
    Scene scene;
    const LoadResult r = Load(*c.bytes, scene);
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_NE(scene.material(1), nullptr);
    EXPECT_EQ(scene.material(1)->alphaMode, c.mode);
    EXPECT_EQ(scene.material(1)->alphaCutoff, c.cutoff);
    std::vector<uint8_t> again;
    std::string why;
    ASSERT_TRUE(WriteScene(scene, again, why)) << why;
    // For the older file this also shows that reading the defaults does not make the writer add
    // the eight bytes.
    EXPECT_EQ(again, *c.bytes);
  }
  Scene scene;
  const LoadResult r = Load(bad, scene);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.message.find("alpha mode 7 is not 0 (opaque), 1 (mask) or 2 (blend)"),
            std::string::npos)
      << r.message;
}

TEST(SceneFile, EveryClassReadsBackItsFields) {
  Scene scene;
  ASSERT_TRUE(Load(EveryClass(), scene).ok());

  ASSERT_EQ(scene.cameras.size(), 1u);
  const SceneCamera& camera = *scene.cameras[0];
  EXPECT_EQ(camera.id, 3);
  EXPECT_EQ(camera.reference, 17);
  EXPECT_EQ(camera.targetId, 4);
  EXPECT_EQ(camera.name, "camera3");
  EXPECT_EQ(camera.fieldOfView, 60);
  EXPECT_EQ(camera.farClip, 500);
  EXPECT_EQ(camera.nearClip, 0.5f);
  // 1 once the file has a camera, also with two of them (see CamerasAreNumberedByAscendingId), and
  // 0 in a scene without any.
  EXPECT_EQ(scene.activeCamera, 1);

  const SceneTransform* t = scene.transform(3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->position[2], 3);
  EXPECT_EQ(t->scale[1], 4);
  EXPECT_EQ(t->rotation[3], 1);

  ASSERT_NE(scene.node(4), nullptr);
  EXPECT_EQ(scene.node(4)->type, kTargetChunk);
  ASSERT_EQ(scene.helpers.size(), 1u);
  // node() finds a helper by its id and gives the very object the helpers list holds, not a second
  // one.
  EXPECT_EQ(scene.node(5), scene.helpers[0]);
  EXPECT_EQ(scene.helpers[0]->name, "particle");

  ASSERT_EQ(scene.lights.size(), 1u);
  const SceneLight& light = *scene.lights[0];
  // 100 + 13, the last of the fourteen values set in EveryClass.
  EXPECT_EQ(light.unused[13], 113);
  EXPECT_EQ(light.glLight, kGLLight0);
  EXPECT_FLOAT_EQ(light.diffuse[0], 1.0f);  // 0.5 x multiplier 2
  EXPECT_EQ(light.diffuse[3], 0.0f);
  EXPECT_EQ(light.specular[0], 0.0f);  // does not affect specular
  EXPECT_EQ(light.ambient[0], 0.0f);
  // Half of the hotspot of 64: OpenGL measures the cutoff from the cone's axis to its edge, not
  // across the whole cone.
  EXPECT_FLOAT_EQ(light.spotCutoff, 32);
  EXPECT_FLOAT_EQ(light.spotExponent, 32);            // 128 / sqrt(64 / 4)
  EXPECT_FLOAT_EQ(light.quadraticAttenuation, 0.5f);  // 1 / sqrt(8 / 2)

  ASSERT_EQ(scene.meshes.size(), 1u);
  const SceneMesh& mesh = *scene.meshes[0];
  // Two triangles of three vertices each. The sample mesh gives vertex i the position (i, 2i, 3i),
  // hence 10 for the y of vertex 5 below.
  EXPECT_EQ(mesh.vertexCount, 6);
  EXPECT_EQ(mesh.stride, 8);
  EXPECT_EQ(mesh.vertex(5)[1], 10);
  EXPECT_EQ(mesh.vertex(5)[7], 1 - 5.0f / 8);
  ASSERT_EQ(mesh.groups.size(), 1u);
  EXPECT_EQ(mesh.groups[0].materialId, 1);
  EXPECT_EQ(mesh.groups[0].end, 6u);
  EXPECT_EQ(mesh.displayList, -1);

  const SceneMaterial* material = scene.material(1);
  ASSERT_NE(material, nullptr);
  ASSERT_EQ(material->maps.size(), 2u);
  // findMap returns the index in maps, here 1 for the second map, or -1 when no map has that kind.
  EXPECT_EQ(material->findMap(kMapReflection), 1);
  EXPECT_EQ(material->findMap(3), -1);
  EXPECT_EQ(material->maps[0]->unused[3], 7);
  EXPECT_EQ(material->face, kGLFrontAndBack);
  EXPECT_EQ(material->polygonMode, kGLLine);
  EXPECT_EQ(material->shadeModel, kGLSmooth);
  // specular 0.5 x specularLevel 0.5. The product goes to a separate field so that the writer can
  // still give back the file's own value.
  EXPECT_EQ(material->litSpecular[0], 0.25f);
  EXPECT_EQ(material->specular[0], 0.5f);  // the file's value stays as read

  const SceneTexture* texture = scene.texture(8);
  ASSERT_NE(texture, nullptr);
  // 2 x 3 pixels of 4 bytes. The sample fills byte i with 7i, so the last one is 23 x 7 = 161.
  EXPECT_EQ(texture->pixels.size(), 24u);
  EXPECT_EQ(texture->pixels[23], uint8_t(23 * 7));
  ASSERT_NE(scene.texture(9), nullptr);
  EXPECT_FALSE(scene.texture(9)->hasImage());

  ASSERT_EQ(scene.controllers.size(), 2u);
  const SceneController& c = *scene.controllers[0];
  ASSERT_EQ(c.positionKeys.size(), 2u);
  // Keys hold the rotation as an axis in value[0..2] and an angle in radians in value[3], not as
  // the quaternion of the sample.
  EXPECT_FLOAT_EQ(c.positionKeys[1].time, 0.5f);  // sample 1 x interval 5 x 0.1
  EXPECT_EQ(c.positionKeys[1].value[2], 3);
  // (0, 0, 1, 0) is half a turn about z.
  EXPECT_FLOAT_EQ(c.rotationKeys[1].value[3], float(M_PI));
  EXPECT_FLOAT_EQ(c.rotationKeys[1].value[2], 1);
  EXPECT_TRUE(scene.controllers[1]->positionKeys.empty());
  EXPECT_FALSE(scene.controllers[1]->hasTracks());

  // The tracks between the two keys: the straight line, and a quarter turn (half of the
  // half turn, which either way round is as short).
  float position[3], rotation[4];
  // Time 0.25 is halfway between the keys at 0 and 0.5. The position is the middle of (0, 0, 0)
  // and (1, 2, 3). evaluate gives the rotation as a quaternion again: 90 degrees about z has z and
  // w of sin 45 = cos 45 = sqrt(0.5). The sign of z is left open because both directions are
  // equally short.
  ASSERT_TRUE(c.evaluate(0.25f, position, rotation));
  EXPECT_NEAR(position[0], 0.5, 1e-6);
  EXPECT_NEAR(position[2], 1.5, 1e-6);
  EXPECT_NEAR(std::fabs(rotation[2]), std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(rotation[3], std::sqrt(0.5), 1e-6);
  ASSERT_TRUE(c.evaluate(9, position, rotation));  // after the last key: the last key
  EXPECT_NEAR(position[1], 2, 1e-6);
  EXPECT_NEAR(std::fabs(rotation[2]), 1, 1e-6);
}

// ---- Edge cases of the format --------------------------------------------------------------

TEST(SceneFile, MapsAreChildrenOfTheirMaterialAndTheNextChunkIsASibling) {
  // Uses ChunkWriter directly instead of FileBuilder, so that the three top-level chunks and the
  // one nested map are exactly those written here.
  ChunkWriter w;
  std::string why;
  auto material = Material(0);
  auto map = std::make_unique<SceneMap>();
  map->textureId = 2;
  material->maps.push_back(map.get());
  ASSERT_TRUE(WriteObject(w, *material, why));
  ASSERT_TRUE(WriteObject(w, *Texture(2, 1, 1, 3), why));
  auto loose = std::make_unique<SceneMap>();
  loose->textureId = 777;  // a top-level map is read and ignored: no reference check
  ASSERT_TRUE(WriteObject(w, *loose, why));
  const std::vector<uint8_t> bytes = w.take();

  ChunkWalker walker;
  const ChunkView* first = walker.begin(bytes.data(), bytes.size());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->hasChildren());
  // next() passes over the material's child and lands on the texture; a walker that stepped into
  // the children would stop at the map instead.
  const ChunkView* sibling = walker.next();
  ASSERT_NE(sibling, nullptr);
  EXPECT_EQ(sibling->type, kTextureChunk);

  Scene scene;
  LoadResult r = Load(bytes, scene);
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(scene.material(0)->maps.size(), 1u);
  EXPECT_EQ(scene.material(0)->maps[0]->textureId, 2);
  EXPECT_NE(scene.texture(2), nullptr);
  // The material, the texture and the loose map. The map inside the material is reached through
  // its maps and does not count as top level.
  EXPECT_EQ(scene.topLevel.size(), 3u);
}

// The file has camera 7 before camera 3, and the load puts them in order of id. Lights differ:
// they keep the order of the file.
TEST(SceneFile, CamerasAreNumberedByAscendingId) {
  FileBuilder f;
  f.add(Camera(7));
  f.add(Camera(3));
  f.add(Transform(7));
  f.add(Transform(3));
  Scene scene;
  ASSERT_TRUE(Load(f.bytes(), scene).ok());
  ASSERT_EQ(scene.cameras.size(), 2u);
  EXPECT_EQ(scene.cameras[0]->id, 3);
  EXPECT_EQ(scene.cameras[1]->id, 7);
  EXPECT_EQ(scene.activeCamera, 1);
}

TEST(SceneFile, LightsAreNumberedInFileOrderAndLaterIdsReplaceEarlierOnes) {
  FileBuilder f;
  f.add(Light(9));
  f.add(Light(2));
  f.add(Transform(9));
  f.add(Transform(2, 1, 1, 1));
  f.add(Transform(2, 5, 5, 5));  // same id: replaces the one before
  auto& unnamed = f.add(Helper(2, ""));
  Scene scene;
  ASSERT_TRUE(Load(f.bytes(), scene).ok());
  ASSERT_EQ(scene.lights.size(), 2u);
  EXPECT_EQ(scene.lights[0]->id, 9);
  EXPECT_EQ(scene.lights[0]->glLight, kGLLight0);
  // The OpenGL light number follows the position in the file, not the id: light 9 comes first and
  // gets number 0, light 2 gets number 1.
  EXPECT_EQ(scene.lights[1]->glLight, kGLLight0 + 1);
  EXPECT_EQ(scene.transform(2)->position[0], 5);
  EXPECT_EQ(scene.helpers[0]->name, "");
  (void)unnamed;
}

TEST(SceneFile, LightsBeyondTheLimitAreLeftOutAndCounted) {
  // Three lights for a limit of two: the first two in file order stay, the third is counted.
  // Its id need not even have a transform: a light left out is not checked.
  FileBuilder f;
  f.add(Light(4)), f.add(Transform(4));
  f.add(Light(1)), f.add(Transform(1));
  f.add(Light(7));
  Scene scene;
  // The first option is the mesh-only switch, off here, and the second is the number of lights to
  // keep.
  const LoadResult r = Load(f.bytes(), scene, LoadOptions{false, 2});
  ASSERT_TRUE(r.ok()) << r.message;
  // The result reports what the file held (3) and what was dropped (1), while scene.lightCount
  // below is the number kept.
  EXPECT_EQ(r.lightsInFile, 3);
  EXPECT_EQ(r.lightsLeftOut, 1);
  ASSERT_EQ(scene.lights.size(), 2u);
  EXPECT_EQ(scene.lights[0]->id, 4);
  EXPECT_EQ(scene.lights[1]->id, 1);
  EXPECT_EQ(scene.lightCount, 2);
}

// The load subtracts the offset position from a vertex and turns it by the inverse of the offset
// rotation. In the third case (0, 2, 0) - (0, 0, 1) = (0, 2, -1), and a quarter turn backwards
// about z makes that (2, 0, -1).
TEST(SceneFile, MeshVerticesAreMovedByTheOffsetAtLoad) {
  struct Case {
    float offset[3];
    float rotation[4];
    float vertex[3];
    float expected[3];
  };
  // sin 45 = cos 45, so (0, 0, h, h) is a unit quaternion for 90 degrees about z. The version with
  // 2h has length 2 and must give the same turn.
  const float h = float(std::sqrt(0.5));
  const Case cases[] = {
      {{1, 2, 3}, {0, 0, 0, 1}, {1, 0, 0}, {0, -2, -3}},
      // A quarter turn about z, stored unnormalised: it is normalised first.
      {{0, 0, 0}, {0, 0, 2 * h, 2 * h}, {1, 0, 0}, {0, -1, 0}},
      {{0, 0, 1}, {0, 0, h, h}, {0, 2, 0}, {2, 0, -1}},
  };
  for (const Case& c : cases) {
    FileBuilder f;
    auto& mesh = f.add(Mesh(0));
    std::copy(c.offset, c.offset + 3, mesh.offsetPosition);
    std::copy(c.rotation, c.rotation + 4, mesh.offsetRotation);
    // Replaces only the position of vertex 0, the first three floats. The other vertices keep the
    // sample's values.
    std::copy(c.vertex, c.vertex + 3, mesh.vertices.writable());
    f.add(Transform(0));
    Scene scene;
    ASSERT_TRUE(Load(f.bytes(), scene).ok());
    const float* v = scene.meshes[0]->vertex(0);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(v[i], c.expected[i], 1e-6) << "offset " << c.offset[0] << " component " << i;
    EXPECT_NEAR(scene.meshes[0]->vertex(1)[3], 0, 0) << "normals are not moved";
  }
}

// Counts the calls of CountedFree. It is shared by all loads that take over a block, so it must be
// set back to 0 before each one.
int g_released = 0;
// Release function handed over in OwnedBytes. The blocks given with it must come from malloc, as
// it ends in free.
void CountedFree(void* p) {
  ++g_released;
  std::free(p);
}

// Half-open test: the address just past the block is not inside.
bool Inside(const void* p, const uint8_t* block, size_t size) {
  const auto* b = static_cast<const uint8_t*>(p);
  return b >= block && b < block + size;
}

// The large arrays are copied, borrowed from bytes the caller keeps (where they start aligned
// and loading does not change them), or borrowed from bytes the scene takes over (always:
// unaligned ones are moved in place, offsets applied there). Each way gives the same values.
TEST(SceneFile, ArraysPointIntoTheBytesWhereTheLoadAllows) {
  for (size_t nameLength = 4; nameLength < 8; ++nameLength) {  // every alignment of the vertices
    for (bool offset : {false, true}) {
      SCOPED_TRACE("name length " + std::to_string(nameLength) +
                   (offset ? ", with an offset" : ""));
      FileBuilder f;
      auto& mesh = f.add(Mesh(0, 4));
      mesh.name = std::string(nameLength, 'm');
      if (offset) mesh.offsetPosition[1] = 0.5f;
      f.add(Transform(0));
      f.add(Texture(8, 2, 3, 3));
      f.add(Controller(0, {{0, 0, 0, 0, 0, 0, 1}, {1, 2, 3, 0, 0, 1, 0}}));
      const std::vector<uint8_t> bytes = f.bytes();
      Scene copied;
      ASSERT_TRUE(Load(bytes, copied).ok());
      const SceneMesh& m = *copied.meshes[0];
      const SceneTexture& t = *copied.texture(8);
      const SceneController& c = *copied.controllers[0];
      EXPECT_FALSE(m.vertices.borrowed() || m.indices.borrowed() || t.pixels.borrowed() ||
                   c.samples.borrowed());

      // Kept bytes: the vertices start at byte 80 + the name's length of the first chunk.
      const bool aligned = (reinterpret_cast<uintptr_t>(bytes.data()) + 80 + nameLength) % 4 == 0;
      // The borrowing scene is declared after bytes and so is destroyed before it, which keeps its
      // pointers valid for its whole life.
      LoadOptions borrowing;
      borrowing.borrowBytes = true;
      Scene borrowed;
      ASSERT_TRUE(Load(bytes, borrowed, borrowing).ok());
      const SceneMesh& bm = *borrowed.meshes[0];
      // Vertices need both conditions, because applying an offset would write into bytes the
      // caller keeps. Indices are not changed by the load, so alignment is enough; they follow 12
      // x 32 bytes of vertices and therefore share their remainder. Pixels are single bytes and
      // can be borrowed anywhere.
      EXPECT_EQ(bm.vertices.borrowed(), aligned && !offset);
      EXPECT_EQ(bm.indices.borrowed(), aligned);
      EXPECT_TRUE(borrowed.texture(8)->pixels.borrowed());
      // The alignment of the samples is not worked out here, so the flag is checked against the
      // address: an array says it is borrowed exactly when its data lies within the kept bytes.
      for (const SceneArray<float>* a :
           {&bm.vertices, static_cast<const SceneArray<float>*>(&borrowed.controllers[0]->samples)})
        EXPECT_EQ(a->borrowed(), Inside(a->data(), bytes.data(), bytes.size()));
      EXPECT_TRUE(bm.vertices == m.vertices && bm.indices == m.indices);
      EXPECT_TRUE(borrowed.texture(8)->pixels == t.pixels &&
                  borrowed.controllers[0]->samples == c.samples);
      // bytes() builds the file afresh, which gives an untouched copy to compare with.
      EXPECT_EQ(bytes, f.bytes()) << "the kept bytes are not changed";

      // Bytes the scene takes over: nothing is copied.
      auto* block = static_cast<uint8_t*>(std::malloc(bytes.size()));
      std::memcpy(block, bytes.data(), bytes.size());
      g_released = 0;
      {
        // The inner scope ends the scene's life before the counter is looked at again: 0 calls
        // while the scene is alive, exactly 1 after.
        Scene owner;
        ASSERT_TRUE(LoadScene(OwnedBytes{block, bytes.size(), CountedFree}, owner).ok());
        const SceneMesh& om = *owner.meshes[0];
        for (const void* data : {static_cast<const void*>(om.vertices.data()),
                                 static_cast<const void*>(om.indices.data()),
                                 static_cast<const void*>(owner.controllers[0]->samples.data())}) {
          // Both must hold at once for every remainder: data still in the block (not copied out)
          // and aligned to four bytes, which for an unaligned array means it was shifted within
          // the block.
          EXPECT_TRUE(Inside(data, block, bytes.size()));
          EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 4, 0u);
        }
        EXPECT_TRUE(Inside(owner.texture(8)->pixels.data(), block, bytes.size()));
        EXPECT_TRUE(om.vertices == m.vertices && om.indices == m.indices);
        EXPECT_TRUE(owner.texture(8)->pixels == t.pixels &&
                    owner.controllers[0]->samples == c.samples);
        EXPECT_EQ(owner.meshes[0]->groups.size(), 1u);
        // Four triangles make 12 vertices. The group must still be right although the arrays
        // around it may have been shifted in the block.
        EXPECT_EQ(owner.meshes[0]->groups[0].end, 12u);
        EXPECT_EQ(g_released, 0);
      }
      EXPECT_EQ(g_released, 1) << "released with the scene";
    }
  }

  // A damaged file releases the block at once and leaves the scene empty.
  FileBuilder f;
  f.add(Mesh(0, 4));
  std::vector<uint8_t> bytes = f.bytes();
  bytes.resize(bytes.size() - 5);
  auto* block = static_cast<uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(block, bytes.data(), bytes.size());
  g_released = 0;
  Scene scene;
  EXPECT_EQ(LoadScene(OwnedBytes{block, bytes.size(), CountedFree}, scene).status,
            LoadStatus::kCorrupt);
  // The block is already released while the scene object still exists, so a failed load must not
  // leave the scene holding it, or it would be freed twice.
  EXPECT_EQ(g_released, 1);
  EXPECT_TRUE(scene.empty());
}

TEST(SceneFile, ControllerKeysKeepTheRotationInOneHemisphere) {
  FileBuilder f;
  // Sample 1 is sample 0 negated (the same rotation); sample 2 then flips back.
  f.add(Controller(
      0, {{0, 0, 0, 0, 0.6f, 0, 0.8f}, {0, 0, 0, 0, -0.6f, 0, -0.8f}, {0, 0, 0, 0, 0.6f, 0, 0.8f}},
      3));
  f.add(Transform(0));
  Scene scene;
  ASSERT_TRUE(Load(f.bytes(), scene).ok());
  // The keys are compared with key 0 as they stand. A quaternion and its negative are the same
  // rotation but turn into different axes and angles, so without the sign being matched to the
  // sample before, key 1 would jump and the track between would swing the long way round.
  const auto& keys = scene.controllers[0]->rotationKeys;
  ASSERT_EQ(keys.size(), 3u);
  for (int i = 1; i < 3; ++i)
    for (int v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(keys[i].value[v], keys[0].value[v]) << "key " << i;
  // The axis is y: (0, 0.6, 0) scaled to unit length.
  EXPECT_FLOAT_EQ(keys[0].value[1], 1);
  // Sample 2 x interval 3 x 0.1.
  EXPECT_FLOAT_EQ(keys[2].time, 0.6f);
}

TEST(SceneFile, TextureReadsExactlyItsPixels) {
  // 2 x 2 pixels of 3 bytes: the payload holds exactly 12 pixel bytes after the fields.
  std::vector<uint8_t> bytes = [] {
    FileBuilder f;
    f.add(Texture(0, 2, 2, 3));
    return f.bytes();
  }();
  Scene scene;
  ASSERT_TRUE(Load(bytes, scene).ok());
  EXPECT_EQ(scene.texture(0)->pixels.size(), 12u);
  // One byte fewer in the payload (and the chunk) is refused.
  bytes.pop_back();
  // The data size and the total size are corrected to the shorter file (47 and 67 bytes).
  // Otherwise the chunk would be refused earlier for running past the data, and the pixel check
  // would not be reached: 47 - 36 bytes of fields leaves 11.
  PutInt(bytes, 12, int32_t(bytes.size()) - 20);
  PutInt(bytes, 16, int32_t(bytes.size()));
  EXPECT_EQ(
      Load(bytes, scene).message,
      "chunk 'RTXT' at byte 0: payload ends before pixels (needs 12 bytes at payload byte 36, 11 left)");
}

// The unknown-chunk message shows the type bytes up to the first zero byte, as its text always
// did; bytes a terminal would act on are written as \xNN.
TEST(SceneFile, UnknownChunkMessageEscapesItsTypeBytes) {
  // The type is printed from its lowest byte up: 0x4B4E554A is 4A 55 4E 4B, "JUNK". In the last
  // case the zero byte is third, so the 0xFF after it does not appear in the message at all.
  struct Case {
    uint32_t type;  // file order: lowest byte first
    const char* message;
  } cases[] = {
      {0x4B4E554A, "Unknown CHUNK 'JUNK' found, aborting"},
      {0x5B1B4B4A,
       "Unknown CHUNK 'JK\\x1b[' found, aborting"},         // ESC [ would start a terminal command
      {0x00414B4A, "Unknown CHUNK 'JKA' found, aborting"},  // stops at the zero byte
      {0x0A0D4B4A, "Unknown CHUNK 'JK\\x0d\\x0a' found, aborting"},
      {0xFF004B4A, "Unknown CHUNK 'JK' found, aborting"},
  };
  for (const Case& c : cases) {
    ChunkWriter w;
    w.begin(c.type);
    w.putInt(1);
    w.end();
    const std::vector<uint8_t> bytes = w.take();
    Scene scene;
    const LoadResult r = Load(bytes, scene);
    EXPECT_EQ(r.status, LoadStatus::kUnknownChunk);
    EXPECT_EQ(r.message, c.message);
  }
}

TEST(SceneFile, UnknownChunkStopsAFullLoadButNotAMeshLoad) {
  ChunkWriter w;
  std::string why;
  // A good mesh ahead of the unknown chunk: the full load must drop it again, so the scene ends up
  // empty and not half filled.
  ASSERT_TRUE(WriteObject(w, *Mesh(5), why));
  w.begin(0x4B4E554A);  // "JUNK"
  w.putInt(1);
  w.end();
  ASSERT_TRUE(WriteObject(w, *Mesh(2), why));
  const std::vector<uint8_t> bytes = w.take();
  Scene scene;
  LoadResult r = Load(bytes, scene);
  EXPECT_EQ(r.status, LoadStatus::kUnknownChunk);
  EXPECT_EQ(r.message, "Unknown CHUNK 'JUNK' found, aborting");
  EXPECT_TRUE(scene.empty());

  // A mesh load passes over types it does not know and goes on to the mesh behind them.
  LoadOptions meshes;
  meshes.meshesOnly = true;
  r = Load(bytes, scene, meshes);
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(scene.meshes.size(), 2u);
  EXPECT_EQ(scene.meshes[0]->id, 2);  // by id, not by file position
}

TEST(SceneFile, MeshLoadSkipsEveryOtherChunkUnreadAndDropsNestedMeshes) {
  ChunkWriter w;
  std::string why;
  w.begin(kCameraChunk);  // a camera too short to read: never read in a mesh load
  w.putInt(1);
  w.end();
  ASSERT_TRUE(WriteObject(w, *Mesh(4), why));
  w.begin(kMaterialChunk);  // after a mesh on this level: its children go to that mesh
  ASSERT_TRUE(WriteObject(w, *Mesh(1), why));
  w.end();
  Scene scene;
  LoadOptions meshes;
  meshes.meshesOnly = true;
  LoadResult r = Load(w.take(), scene, meshes);
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(scene.meshes.size(), 1u);
  // Only the mesh at the top level is left; mesh 1, nested in the material chunk, is not in the
  // list.
  EXPECT_EQ(scene.meshes[0]->id, 4);
}

// A walk that called itself for each level would need 200000 stack frames here. The same depth has
// to be handled when the scene is destroyed at the end of the test.
TEST(SceneFile, DeepNestingLoadsWithoutRecursion) {
  ChunkWriter w;
  const int depth = 200000;
  // begin() without end() nests each target in the one before, and take() is called with all of
  // them still open. No transform of id 0 exists, yet the load accepts the targets.
  for (int i = 0; i < depth; ++i)
    w.begin(kTargetChunk), w.putInt(0), w.putInt(0), w.putInt(-1), w.putInt(0);
  Scene scene;
  LoadResult r = Load(w.take(), scene);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(scene.topLevel.size(), 1u);
  // Every nested object is also in the flat objects list, while topLevel holds just the outermost.
  EXPECT_EQ(scene.objects.size(), size_t(depth));
}

TEST(SceneFile, EmptyDataIsAnEmptyScene) {
  Scene scene;
  EXPECT_TRUE(LoadScene(nullptr, 0, scene).ok());
  EXPECT_TRUE(scene.empty());
  EXPECT_EQ(scene.activeCamera, 0);
}

// ---- Damaged files ----------------------------------------------------------------------------

// A mesh of id 0 with an empty name at byte 0 (payload fields at fixed offsets) and its
// transform after it.
std::vector<uint8_t> PlainMesh(std::function<void(SceneMesh&)> change = {}) {
  FileBuilder f;
  auto& mesh = f.add(Mesh(0));
  mesh.name.clear();
  if (change) change(mesh);
  f.add(Transform(0));
  return f.bytes();
}
// The header takes 20 bytes. In the payload the name's length is at byte 12, the (empty) name at
// 16, then seven floats of offset position and rotation, which puts the format at 16 + 28 = 44 and
// the vertex count right after it. A name of any length would shift both.
constexpr size_t kMeshFormat = 20 + 44, kMeshVertexCount = 20 + 48;

// Writes the objects in the order given and adds nothing, so a missing transform stays missing.
// EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::vector<uint8_t> Objects(std::vector<std::unique_ptr<SceneObject>> objects) {
  ChunkWriter w;
  std::string why;
  for (auto& o : objects) EXPECT_TRUE(WriteObject(w, *o, why)) << why;
  return w.take();
}

// A braced list would have to copy its elements, and unique_ptr cannot be copied. The fold over
// the comma moves them in from left to right, so the arguments are in file order.
template <class... T>
std::vector<std::unique_ptr<SceneObject>> List(std::unique_ptr<T>... objects) {
  std::vector<std::unique_ptr<SceneObject>> list;
  (list.push_back(std::move(objects)), ...);
  return list;
}

// The bytes are made by a function so that each case builds its own file. The message is compared
// in full, so the byte positions in it depend on the sizes the sample objects have.
struct Damage {
  const char* what;
  std::function<std::vector<uint8_t>()> make;
  const char* message;
  LoadOptions options = {};
};

TEST(SceneFile, DamagedFilesAreRefusedWithOneMessageAndLeaveTheSceneEmpty) {
  const Damage cases[] = {
      {"header cut short", [] { return std::vector<uint8_t>(10, 0); },
       "chunk header at byte 0: only 10 bytes left in the data (10 bytes), a header needs 20"},
      {"negative data size",
       [] {
         auto b = PlainMesh();
         PutInt(b, 12, -4);
         return b;
       },
       "chunk 'HSEM' at byte 0: negative data size -4"},
      {"total size below header and data",
       [] {
         auto b = PlainMesh();
         // One byte less than the header alone, and far below 20 + 184.
         PutInt(b, 16, 19);
         return b;
       },
       "chunk 'HSEM' at byte 0: total size 19 is smaller than the header and its data size 184"},
      {"chunk runs past the data",
       [] {
         auto b = PlainMesh();
         // 267 bytes remain, and 267 - 204 = 63 are left for a transform of 64.
         b.pop_back();
         return b;
       },
       "chunk 'SRPI' at byte 204: total size 64 runs past the end of the data (267 bytes) (63 bytes left)"},
      {"child runs past its parent",
       [] {
         auto material = Material(0);
         auto map = std::make_unique<SceneMap>();
         material->maps.push_back(map.get());
         // The texture behind the material supplies enough bytes for the enlarged map to stay
         // inside the data, so it is the parent's end that stops it.
         auto b = Objects(List(std::move(material), Texture(0, 1, 1, 4)));
         PutInt(b, 20 + 117 + 16, 48);  // the map's total size, 4 more than it has
         return b;
       },
       "chunk 'PAMM' at byte 137: total size 48 runs past the end of its parent chunk 'LRTM' at byte 0 (44 bytes left)"},
      {"payload shorter than its fields",
       [] {
         ChunkWriter w;
         // Two ints give 8 payload bytes; the target id would start exactly at byte 8.
         w.begin(kCameraChunk), w.putInt(1), w.putInt(0), w.end();
         return w.take();
       },
       "chunk 'RMAC' at byte 0: payload ends before target id (needs 4 bytes at payload byte 8, 0 left)"},
      {"negative vertex count",
       [] {
         auto b = PlainMesh();
         PutInt(b, kMeshVertexCount, -3);
         return b;
       },
       "chunk 'HSEM' at byte 0: negative vertex count -3"},
      {"vertex count beyond the payload",
       [] {
         auto b = PlainMesh();
         // 2^28 vertices x 8 floats x 4 bytes = 2^33, more than 32 bits hold. A product cut to 32
         // bits would be 0 and pass the check.
         PutInt(b, kMeshVertexCount, 1 << 28);
         return b;
       },
       "chunk 'HSEM' at byte 0: payload ends before vertices (needs 8589934592 bytes at payload byte 60, 124 left)"},
      {"name longer than the payload",
       [] {
         auto b = PlainMesh();
         // The length at payload byte 12 is changed, not the name. From byte 16 on, 184 - 16 = 168
         // bytes are left.
         PutInt(b, 20 + 12, 5000);
         return b;
       },
       "chunk 'HSEM' at byte 0: payload ends before name (needs 5000 bytes at payload byte 16, 168 left)"},
      {"vertex format too short for texture coordinates",
       [] {
         auto b = PlainMesh();
         // Three floats of position and two of texture coordinates, without the three of the
         // normal.
         PutInt(b, kMeshFormat, kVertexPosition | kVertexTexCoord);
         return b;
       },
       "chunk 'HSEM' at byte 0: vertex format 66 gives 5 floats per vertex, fewer than the 8 that "
       "positions, normals and texture coordinates are read from"},
      {"group beyond the vertices",
       [] { return PlainMesh([](SceneMesh& m) { m.groups[0].end = 4; }); },
       "chunk 'HSEM' at byte 0: group 0 ends at vertex 4, beyond the 3 vertices"},
      {"group material outside the table",
       [] { return PlainMesh([](SceneMesh& m) { m.groups[0].materialId = 1000; }); },
       "chunk 'HSEM' at byte 0: group 0 uses material id 1000, outside 0..999"},
      {"mesh id outside the table", [] { return PlainMesh([](SceneMesh& m) { m.id = 1000; }); },
       "chunk 'HSEM' at byte 0: id 1000 outside 0..999"},
      {"negative camera id", [] { return Objects(List(Camera(-1))); },
       "chunk 'RMAC' at byte 0: id -1 outside 0..999"},
      {"mesh without its transform", [] { return Objects(List(Mesh(3), Transform(4))); },
       "chunk 'HSEM' at byte 0: node 3 has no transform of that id"},
      {"camera target without a transform",
       [] { return Objects(List(Transform(1), Camera(1, 2))); },
       "chunk 'RMAC' at byte 64: camera target 2 has no transform of that id"},
      {"helper without a transform", [] { return Objects(List(Helper(8, "x"))); },
       "chunk 'RPLH' at byte 0: node 8 has no transform of that id"},
      {"animated controller without its transform",
       [] {
         return Objects(List(Controller(6, {{0, 0, 0, 0, 0, 0, 1}})));
       },
       "chunk 'LRTC' at byte 0: animated transform 6 has no transform of that id"},
      {"map of a missing texture",
       [] {
         auto material = Material(0);
         // The material only points to the map, so the map must live until Objects has written it.
         // It is a local of this function for that reason.
         auto map = std::make_unique<SceneMap>();
         map->textureId = 12;
         material->maps.push_back(map.get());
         return Objects(List(std::move(material)));
       },
       "chunk 'PAMM' at byte 137: map of material 0 uses texture id 12, which no texture has"},
      {"controller stride below a sample",
       [] {
         auto b = Objects(List(Controller(0, {{0, 0, 0, 0, 0, 0, 1}}), Transform(0)));
         // One float fewer than the 3 of the position and 4 of the rotation.
         PutInt(b, 20 + 16, 6);  // the writer refuses to write such a stride
         return b;
       },
       "chunk 'LRTC' at byte 0: stride 6 is below the 7 floats of a sample"},
      {"texture size beyond any payload",
       [] {
         auto b = Objects(List(Texture(0, 1, 1, 4)));
         // The product of the three sizes is about 9.9e27, beyond 64 bits. It is held at the
         // largest signed 64-bit value instead of wrapping to something small that might fit the 4
         // bytes there are.
         PutInt(b, 20 + 20, 0x7fffffff), PutInt(b, 20 + 24, 0x7fffffff),
             PutInt(b, 20 + 28, 0x7fffffff);
         return b;
       },
       "chunk 'RTXT' at byte 0: payload ends before pixels (needs 9223372036854775807 bytes at payload "
       "byte 36, 4 left)"},
      {"a damaged mesh in a mesh load",
       [] {
         auto b = PlainMesh();
         // The meshes-only option skips other chunks, but a mesh is checked as strictly as in a
         // full load.
         PutInt(b, kMeshVertexCount, -1);
         return b;
       },
       "chunk 'HSEM' at byte 0: negative vertex count -1", LoadOptions{true, 8}},
  };
  for (const Damage& c : cases) {
    Scene scene;
    const std::vector<uint8_t> bytes = c.make();
    LoadResult r = Load(bytes, scene, c.options);
    EXPECT_EQ(r.status, LoadStatus::kCorrupt) << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
    // The lookup tables and counts must be cleared as well as the lists. Several cases fail only
    // after objects of id 0 have been read, so a table left behind would show in node(0).
    EXPECT_TRUE(scene.empty() && scene.meshes.empty() && scene.lights.empty() &&
                scene.cameras.empty() && scene.node(0) == nullptr && scene.activeCamera == 0)
        << c.what;
  }
}

TEST(SceneFile, WriterRefusesArraysThatDisagreeWithTheirCounts) {
  auto mesh = Mesh(0);
  // Only the count is raised: 4 vertices x 8 floats = 32, while the array of one triangle still
  // holds 3 x 8 = 24.
  mesh->vertexCount = 4;
  ChunkWriter w;
  std::string why;
  EXPECT_FALSE(WriteObject(w, *mesh, why));
  EXPECT_EQ(why, "chunk 'HSEM' of id 0: vertices: the count says 32, the array holds 24");
}

}  // namespace
