// Placing a scene file's bytes so that its arrays start aligned: the plan made from the first
// bytes of a file, and ReadScene, which reads a file to that place and loads it with every
// array where the file has it (nothing moved, nothing copied).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libs/scene/placement.h"
#include "libs/scene/read_scene.h"
#include "scene_samples.h"

namespace {

using namespace scenetest;

// A mesh whose name has `nameLength` bytes, so that its vertices start at a chosen remainder.
std::unique_ptr<SceneMesh> NamedMesh(int32_t id, size_t nameLength, int32_t triangles) {
  auto m = Mesh(id, triangles);
  m->name = std::string(nameLength, 'n');
  return m;
}

// Byte offset of a mesh's vertices in a file: where vertex 1 (1, 2, 3, 0, 0, 1, 1/8, 7/8) is,
// less one vertex.
size_t VertexOffset(const std::vector<uint8_t>& bytes) {
  const float second[8] = {1, 2, 3, 0, 0, 1, 0.125f, 0.875f};
  const auto* pattern = reinterpret_cast<const uint8_t*>(second);
  const auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + sizeof second);
  EXPECT_NE(at, bytes.end());
  return size_t(at - bytes.begin()) - sizeof second;
}

std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = ::testing::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_TRUE(f);
  if (f) {
    if (!bytes.empty()) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
  }
  return path;
}

// Plans from exactly the first `available` bytes, held in a block of that size, so that a read
// beyond them is a read outside the block.
Placement PlanFromCut(const std::vector<uint8_t>& bytes, size_t available) {
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(available));
  return PlanPlacement(cut.data(), cut.size(), bytes.size());
}

TEST(ScenePlacement, TheShiftAlignsTheLargestArraysAndACutFileNeverChoosesOtherwise) {
  for (size_t nameLength = 4; nameLength < 8; ++nameLength) {
    FileBuilder f;
    f.add(Helper(1, "a"));
    f.add(NamedMesh(2, nameLength, 1));        // small: 96 bytes of vertices
    f.add(NamedMesh(3, nameLength + 1, 200));  // large, one byte further on
    f.add(Transform(3));
    const std::vector<uint8_t> bytes = f.bytes();
    // The large mesh's vertices: find them by its second vertex after the first mesh.
    const size_t firstMesh = VertexOffset(bytes);
    const std::vector<uint8_t> rest(bytes.begin() + std::ptrdiff_t(firstMesh) + 64, bytes.end());
    const size_t large = firstMesh + 64 + VertexOffset(rest);

    const Placement whole = PlanPlacement(bytes.data(), bytes.size(), bytes.size());
    EXPECT_EQ((large + whole.shift) % 4, 0u) << "name length " << nameLength;
    EXPECT_FALSE(whole.needsMore);
    EXPECT_GT(whole.alignedBytes, whole.arrayBytes / 2);
    for (size_t available = 0; available <= bytes.size(); ++available) {
      const Placement p = PlanFromCut(bytes, available);
      ASSERT_TRUE(p.needsMore || p.shift == whole.shift) << "cut at " << available;
      // Once the large mesh's counts are in, its arrays are known without their elements.
      if (available >= large) {
        EXPECT_FALSE(p.needsMore) << "cut at " << available;
      }
    }
  }
}

TEST(ScenePlacement, DamagedOrEmptyFilesPlanNothingAndReadNothingOutside) {
  FileBuilder f;
  f.add(NamedMesh(2, 5, 3));
  const std::vector<uint8_t> good = f.bytes();
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  } cases[] = {
      {"negative data size", 12, -1},
      {"total size below header and payload", 16, 20},
      {"total size beyond the file", 16, 1 << 30},
      {"vertex count beyond the payload", 20 + 16 + 5 + 28 + 4, 1 << 28},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(bytes.data() + c.at, &c.value, 4);
    const Placement p = PlanFromCut(bytes, bytes.size());
    EXPECT_EQ(p.shift, 0u) << c.what;
    EXPECT_EQ(p.arrayBytes, 0u) << c.what;
    EXPECT_FALSE(p.needsMore) << c.what;
  }
  const Placement empty = PlanPlacement(nullptr, 0, 0);
  EXPECT_EQ(empty.shift, 0u);
  EXPECT_FALSE(empty.needsMore);
}

TEST(ReadScene, ArraysStayWhereTheFileHasThemWhateverTheirRemainder) {
  for (size_t nameLength = 4; nameLength < 8; ++nameLength) {
    for (bool farIn : {false, true}) {
      FileBuilder f;
      // A large texture first puts the mesh beyond the first bytes read to plan.
      if (farIn) f.add(Texture(8, 301, 300, 1));
      f.add(NamedMesh(2, nameLength, 40));
      f.add(Transform(2));
      const std::vector<uint8_t> bytes = f.bytes();
      const size_t vertices = VertexOffset(bytes);
      ASSERT_EQ(farIn, vertices > kPlanningBytes);
      const std::string path = WriteTemp("placed.q3d", bytes);

      Scene scene;
      const LoadResult r = ReadScene(path.c_str(), scene);
      ASSERT_TRUE(r.ok()) << r.message;
      const SceneMesh& m = *scene.meshes[0];
      const uint8_t* file = scene.ownedBytes.get();
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(m.vertices.data()), file + vertices)
          << "name length " << nameLength << (farIn ? ", behind a texture" : "");
      EXPECT_EQ(reinterpret_cast<uintptr_t>(m.vertices.data()) % 4, 0u);
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(m.indices.data()),
                file + vertices + m.vertices.size() * 4);
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file))
          << "the bytes are the file's, unmoved";

      Scene copied;
      ASSERT_TRUE(LoadScene(bytes.data(), bytes.size(), copied).ok());
      EXPECT_TRUE(m.vertices == copied.meshes[0]->vertices &&
                  m.indices == copied.meshes[0]->indices);
      if (farIn) {
        EXPECT_TRUE(scene.texture(8)->pixels == copied.texture(8)->pixels);
      }
      std::remove(path.c_str());
    }
  }
}

TEST(ReadScene, FilesThatCannotBeReadOrLoadedSaySoAndLeaveTheSceneEmpty) {
  Scene scene;
  const std::string missing = ::testing::TempDir() + "no-such-scene.q3d";
  LoadResult r = ReadScene(missing.c_str(), scene);
  EXPECT_EQ(r.status, LoadStatus::kUnreadable);
  EXPECT_EQ(r.message.rfind(missing + ": ", 0), 0u) << r.message;

  FileBuilder f;
  f.add(NamedMesh(2, 5, 3));
  std::vector<uint8_t> bytes = f.bytes();
  bytes.resize(bytes.size() - 5);
  const std::string damaged = WriteTemp("damaged.q3d", bytes);
  r = ReadScene(damaged.c_str(), scene);
  EXPECT_EQ(r.status, LoadStatus::kCorrupt);
  EXPECT_NE(r.message.find("chunk 'HSEM' at byte 0"), std::string::npos) << r.message;
  EXPECT_TRUE(scene.empty());
  std::remove(damaged.c_str());

  const std::string empty = WriteTemp("empty.q3d", {});
  r = ReadScene(empty.c_str(), scene);
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_TRUE(scene.empty());
  std::remove(empty.c_str());
}

}  // namespace
