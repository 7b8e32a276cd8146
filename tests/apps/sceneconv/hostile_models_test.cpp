// sceneconv on hostile and oversized models the test makes: files named outside the model's
// folder, FIFOs and devices, a GLB that lies about its lengths, JSON and node trees too deep or
// too large, models the library takes too long or too much memory for. Each runs under limits on
// processor time and memory set by the test (setrlimit in the child), so a case that runs away
// is cut off by the system and fails on its status, not on a clock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "libs/scene/loader.h"
#include "tests/support/resource_limits.h"

namespace {

namespace fs = std::filesystem;
using namespace scenefile;

// Runs the sceneconv program on models written to a temporary folder, and checks its exit status,
// its message on standard error and whether an output file appears. Helpers write the files and
// build small glTF texts; the fixture owns the folder and the limits, and convert() puts the
// command line together. The table test gives each case a fresh model folder, while the last two
// tests cover --info and a model with more nodes than a scene file holds.
const std::string kTool = std::string(FX_BUILD_DIR) + "/bin/sceneconv";

// Binary mode and std::string keep zero bytes as they are, which the GLB case needs. The temporary
// stream closes when the statement ends, so the file is written out before the tool runs.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// 36 bytes: one triangle's three corners as floats.
std::string TriangleBytes() {
  const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  return std::string(reinterpret_cast<const char*>(corners), sizeof corners);
}

// A glTF triangle whose buffer is the file `uri`.
std::string TriangleGltf(const std::string& uri) {
  // The numbers must agree with TriangleBytes(): 3 corners of 3 four-byte floats are 36 bytes. uri
  // goes in unescaped, so it must not hold a quote or a backslash.
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "Tri", "mesh": 0}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                 "min": [0, 0, 0], "max": [1, 1, 0]}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}],
  "buffers": [{"byteLength": 36, "uri": ")" +
         uri + R"("}]})";
}

// A glTF node tree: `count` nodes, node i's children given by `children(i)`.
std::string NodeTreeGltf(int count, const std::function<std::string(int)>& children) {
  // children(i) returns raw JSON put right after the name: nothing, or text that brings its own
  // leading comma, so that node 1 of a chain reads {"name": "n1", "children": [2]}.
  std::string nodes;
  for (int i = 0; i < count; ++i)
    nodes +=
        std::string(i ? "," : "") + "{\"name\": \"n" + std::to_string(i) + "\"" + children(i) + "}";
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)" +
         nodes + "]}";
}

// The bytes come in the machine's own order. GLB is little-endian, so this fits a little-endian
// machine, where Word(2) is 02 00 00 00.
std::string Word(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

class HostileModels : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps apart test processes that run side by side.
    dir = fs::temp_directory_path() / ("sceneconv_hostile_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "model");
    // A sibling of the model folder holding a valid buffer, so a refusal of ../outside/tri.bin
    // cannot come from a missing or broken file.
    Write(dir / "outside" / "tri.bin", TriangleBytes());
  }
  void TearDown() override { fs::remove_all(dir); }

  // The output is the same out.scene for each call, so a caller that checks whether it exists must
  // remove an earlier one first.
  fxtest::LimitedRun convert(std::vector<std::string> options, const std::string& model) {
    std::vector<std::string> argv{kTool};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back((dir / "model" / model).string());
    argv.push_back((dir / "out.scene").string());
    return fxtest::RunProgram(argv, limits);
  }

  fs::path dir;
  // 3 << 30 is 3221225472 (3 GiB), too large for a 32-bit int, hence the cast. The cases that pass
  // --max-seconds 1 or --max-memory 20 stay far below these limits, so the tool must stop itself
  // first.
  fxtest::ResourceLimits limits{60, uint64_t{3} << 30};
};

// status also tells whether out.scene must exist afterwards: 0 means it must. An empty message
// matches whatever was printed.
struct Case {
  const char* name;
  std::function<void(const fs::path& model)> make;  // writes the files into the model's folder
  std::vector<std::string> options;  // before INPUT OUTPUT; "{dir}" is the test's folder
  const char* input;
  int status;
  const char* message;  // a part of standard error
};

TEST_F(HostileModels, RefusedOrBoundedWithAMessage) {
  const Case cases[] = {
      {"buffer climbing out of the folder",
       [](const fs::path& m) { Write(m / "climb.gltf", TriangleGltf("../outside/tri.bin")); },
       {},
       "climb.gltf",
       1,
       "outside the model's folder"},
      {"the same buffer in a folder the author allows",
       [](const fs::path& m) { Write(m / "climb.gltf", TriangleGltf("../outside/tri.bin")); },
       {"--allow", "{dir}/outside"},
       "climb.gltf",
       0,
       ""},
      {"buffer at /etc/passwd",
       [](const fs::path& m) { Write(m / "passwd.gltf", TriangleGltf("/etc/passwd")); },
       {},
       "passwd.gltf",
       1,
       "etc/passwd: no such file"},
      {"buffer through a link pointing out of the folder",
       [](const fs::path& m) {
         // The link itself lies in the model's folder and only its target is outside, so comparing
         // the path's text would not tell.
         fs::create_symlink(m.parent_path() / "outside" / "tri.bin", m / "link.bin");
         Write(m / "link.gltf", TriangleGltf("link.bin"));
       },
       {},
       "link.gltf",
       1,
       "outside the model's folder"},
      {"buffer that is a FIFO",
       [](const fs::path& m) {
         ::mkfifo((m / "fifo.bin").c_str(), 0600);
         Write(m / "fifo.gltf", TriangleGltf("fifo.bin"));
       },
       {},
       "fifo.gltf",
       1,
       "fifo.bin: not a regular file (a FIFO)"},
      {"input that is a FIFO",
       [](const fs::path& m) { ::mkfifo((m / "in.obj").c_str(), 0600); },
       {},
       "in.obj",
       1,
       "in.obj: not a regular file (a FIFO)"},
      {"texture linked to /dev/zero",
       [](const fs::path& m) {
         Write(m / "tri.obj",
               "mtllib tri.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl z\nf 1/1 2/1 3/1\n");
         Write(m / "tri.mtl", "newmtl z\nKd 1 1 1\nmap_Kd zero.png\n");
         // Reading /dev/zero never reaches an end. The model must still convert, with the texture
         // left out.
         fs::create_symlink("/dev/zero", m / "zero.png");
       },
       {},
       "tri.obj",
       0,
       "texture 'zero.png' left out: "},
      {"GLB whose JSON chunk claims 0xFFFFFF00 bytes",
       [](const fs::path& m) {
         std::string json = R"({"asset":{"version":"2.0"}})";
         // The JSON has 27 characters; one space pads it to 28, since GLB chunks are aligned to 4
         // bytes.
         json.resize(28, ' ');
         // The header states 12 + 8 + 28 = 48 bytes in all, so 28 are left after the chunk header
         // ends at byte 20, even though the file is then padded to 400.
         std::string glb = "glTF" + Word(2) + Word(12 + 8 + 28) + Word(0xFFFFFF00) + "JSON" + json;
         glb.resize(400, '\0');  // 400 bytes in all
         Write(m / "lying.glb", glb);
       },
       {},
       "lying.glb",
       1,
       "GLB: chunk 0 at byte 12 claims 4294967040 bytes, 28 are left in the file"},
      {"JSON nested 200,000 deep",
       [](const fs::path& m) {
         // The brackets balance and extras may hold any JSON, so the depth is what gets this
         // refused.
         Write(m / "deep.gltf", R"({"asset": {"version": "2.0"}, "extras": )" +
                                    std::string(200000, '[') + std::string(200000, ']') + "}");
       },
       {},
       "deep.gltf",
       1,
       "JSON nested deeper than 64 levels"},
      {"node chain 20,000 deep",
       [](const fs::path& m) {
         // The last node gets no children, so the chain is valid and only too long; the last test
         // converts one of 5,000.
         Write(m / "chain.gltf", NodeTreeGltf(20000, [](int i) {
                 return i + 1 < 20000 ? ", \"children\": [" + std::to_string(i + 1) + "]"
                                      : std::string();
               }));
       },
       {},
       "chain.gltf",
       1,
       "model too complex: "},
      {"nodes in a loop",
       [](const fs::path& m) {
         Write(m / "loop.gltf", NodeTreeGltf(3, [](int i) {
                 return ", \"children\": [" + std::to_string((i + 1) % 3) + "]";
               }));
       },
       {},
       "loop.gltf",
       1,
       "node 0 is its own ancestor"},
      {"each node naming the next one twice (2^40 nodes unfolded)",
       [](const fs::path& m) {
         // The file has just 41 nodes, but each level doubles: levels 0 to 19 already unfold to
         // 2^20 - 1 = 1048575 nodes, past the limit.
         Write(m / "twice.gltf", NodeTreeGltf(41, [](int i) {
                 const std::string next = std::to_string(i + 1);
                 return i < 40 ? ", \"children\": [" + next + ", " + next + "]" : std::string();
               }));
       },
       {},
       "twice.gltf",
       1,
       "its node tree has more than 1000000 nodes"},
      {"100,000 faces on three points, without normals",
       [](const fs::path& m) {
         std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
         // The faces share all their corners, so each point belongs to 100,000 of them: a small
         // file that is costly wherever work grows with the faces around a point.
         for (int i = 0; i < 100000; ++i) obj += "f 1 2 3\n";
         Write(m / "fan.obj", obj);
       },
       {"--max-seconds", "1"},
       "fan.obj",
       1,
       "model/fan.obj: converting it takes more than 1 s of processor time"},
      {"a grid more than the memory allowed",
       [](const fs::path& m) {
         std::string obj;
         const int n = 300;
         for (int i = 0; i <= n; ++i)
           for (int j = 0; j <= n; ++j)
             obj += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
         for (int i = 0; i < n; ++i)
           for (int j = 0; j < n; ++j) {
             // OBJ counts vertices from 1, and each row has n + 1 of them. For i = j = 0 the face
             // is 1 2 303 302, once round a square; the grid has 90601 vertices and 90000 faces.
             const int a = i * (n + 1) + j + 1;
             obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                    std::to_string(a + n + 2) + " " + std::to_string(a + n + 1) + "\n";
           }
         Write(m / "grid.obj", obj);
       },
       {"--max-memory", "20"},
       "grid.obj",
       1,
       "model/grid.obj: converting it needs more memory than the 20 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files, links and FIFOs of an earlier case must not reach this one, and an old out.scene
    // would spoil the existence check below. The outside folder stays, as SetUp writes it once.
    fs::remove_all(dir / "model");
    fs::create_directories(dir / "model");
    fs::remove(dir / "out.scene");
    c.make(dir / "model");
    std::vector<std::string> options;
    for (std::string o : c.options) {
      // Skips the 5 characters of {dir}, so {dir}/outside becomes the test's folder followed by
      // /outside. o is a copy, as the table is const.
      if (o.rfind("{dir}", 0) == 0) o = dir.string() + o.substr(5);
      options.push_back(o);
    }
    const fxtest::LimitedRun r = convert(options, c.input);
    ASSERT_EQ(r.signal, 0) << r.how() << "\n" << r.err;  // not cut off by the test's own limits
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(dir / "out.scene"), c.status == 0);
    if (c.status == 1) {
      // One line, naming what failed; never an empty reason.
      EXPECT_EQ(r.err.back(), '\n');
      EXPECT_EQ(r.err.find(": \n"), std::string::npos) << r.err;
    }
  }
}

TEST_F(HostileModels, InfoReadsOnlyRegularFiles) {
  ::mkfifo((dir / "fifo.scene").c_str(), 0600);
  // Not through convert(), which would append an input and an output.
  fxtest::LimitedRun r =
      fxtest::RunProgram({kTool, "--info", (dir / "fifo.scene").string()}, limits);
  EXPECT_EQ(r.status, 1) << r.how();
  EXPECT_NE(r.err.find("fifo.scene: not a regular file (a FIFO)"), std::string::npos) << r.err;
  r = fxtest::RunProgram({kTool, "--info", dir.string()}, limits);
  EXPECT_EQ(r.status, 1) << r.how();
  EXPECT_NE(r.err.find("not a regular file (a folder)"), std::string::npos) << r.err;
}

// A chain of 5,000 nodes is more than the scene file's 1,000 objects: it converts, keeping the
// first ones, and says how many were left out.
TEST_F(HostileModels, ObjectsPastTheTablesAreLeftOutWithANote) {
  Write(dir / "model" / "chain.gltf", NodeTreeGltf(5000, [](int i) {
          return i + 1 < 5000 ? ", \"children\": [" + std::to_string(i + 1) + "]" : std::string();
        }));
  const fxtest::LimitedRun r = convert({}, "chain.gltf");
  ASSERT_EQ(r.status, 0) << r.how() << "\n" << r.err;
  // n0 is the root; n1 .. n4999 are helpers, of which n1 .. n1000 fit.
  EXPECT_NE(
      r.err.find(
          "sceneconv: unsupported: 3999 helpers past the 1000 objects a scene file holds: 'n1001', "
          "'n1002', 'n1003', 'n1004', 'n1005' and 3994 more left out"),
      std::string::npos)
      << r.err;
  const std::string text = Read(dir / "out.scene");
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  Scene scene;
  // Loading the output shows that cutting the list at 1000 still leaves a file the loader accepts.
  const LoadResult loaded = LoadScene(bytes.data(), bytes.size(), scene);
  ASSERT_TRUE(loaded.ok()) << loaded.message;
  EXPECT_EQ(scene.helpers.size(), 1000u);
}

}  // namespace
