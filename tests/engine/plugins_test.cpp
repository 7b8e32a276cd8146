// Plug-in sets: what loads, and how each kind of failure is reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "engine_fixture.h"
#include "tests/support/plugin_library.h"
#include "vintra/version.h"

namespace {

using enginetest::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(PluginSets, TheRecorderAndTheRealPluginDirectoryLoad) {
  for (const std::string& dir : {enginetest::RecorderDirectory(), fxtest::PluginDirectory()}) {
    FxePluginSet* set = fxe_load_plugins(dir.c_str());
    EXPECT_NE(set, nullptr) << dir << ": " << fxe_last_error();
    fxe_unload_plugins(set);
  }
}

TEST(PluginSets, AnEmptyDirectoryIsAnEmptySet) {
  TempDir dir;
  dir.write("readme.txt", "not a library");
  FxePluginSet* set = fxe_load_plugins(dir.path().c_str());
  ASSERT_NE(set, nullptr) << fxe_last_error();
  // With no types, any element is unknown.
  const std::string doc = dir.write("demo.qap", "<demo>\n<effect type=\"probe\"/>\n</demo>\n");
  EXPECT_EQ(fxe_load_document(doc.c_str(), set), nullptr);
  EXPECT_THAT(fxe_last_error(), HasSubstr("demo.qap:2: unknown effect type 'probe'"));
  fxe_unload_plugins(set);
}

// The interface version a plug-in exports decides whether it loads: another major version is
// refused with both versions, a later minor version loads, and a plug-in without the export
// (built for 1.0) loads as the described interface.
TEST(PluginSets, InterfaceVersions) {
  const std::string engineSpeaks = "this engine speaks " +
                                   std::to_string(VINTRA_PLUGIN_INTERFACE_MAJOR) + "." +
                                   std::to_string(VINTRA_PLUGIN_INTERFACE_MINOR);
  const std::string nextMajor = enginetest::BrokenDirectory("nextmajor");
  EXPECT_EQ(fxe_load_plugins(nextMajor.c_str()), nullptr);
  EXPECT_EQ(std::string(fxe_last_error()),
            nextMajor + "/recorder_nextmajor.so: built for plug-in interface " +
                std::to_string(VINTRA_PLUGIN_INTERFACE_MAJOR + 1) + ".x, " + engineSpeaks);

  struct Case {
    std::string library;
    bool exportsVersion;
  } cases[] = {
      {enginetest::BrokenDirectory("laterminor") + "/recorder_laterminor.so", true},
      {enginetest::RecorderDirectory() + "/recorder.so", false},
  };
  for (const Case& c : cases) {
    void* handle = dlopen(c.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_EQ(dlsym(handle, "qfxInterfaceVersion") != nullptr, c.exportsVersion) << c.library;
    dlclose(handle);
    const std::string directory = std::filesystem::path(c.library).parent_path().string();
    FxePluginSet* set = fxe_load_plugins(directory.c_str());
    EXPECT_NE(set, nullptr) << c.library << ": " << fxe_last_error();
    EXPECT_EQ(fxe_find_type(set, "probe") >= 0, set != nullptr) << c.library;
    fxe_unload_plugins(set);
  }
}

// Each failure names the file and the reason, and yields no set.
TEST(PluginSets, FailuresNameTheFileAndTheReason) {
  TempDir fake;
  fake.write("fake.so", "this is text, not a shared object\n");
  TempDir twice;
  namespace fs = std::filesystem;
  fs::copy_file(enginetest::RecorderDirectory() + "/recorder.so", twice.path() + "/a.so");
  fs::copy_file(enginetest::RecorderDirectory() + "/recorder.so", twice.path() + "/b.so");

  struct Case {
    std::string directory;
    std::string starts;    // the file named first
    std::string contains;  // the reason
  } cases[] = {
      {"/nonexistent/effects", "/nonexistent/effects: ", "No such file or directory"},
      {fake.path(), fake.path() + "/fake.so: does not load: ", ""},
      {enginetest::BrokenDirectory("noexport"),
       enginetest::BrokenDirectory("noexport") + "/recorder_noexport.so: ",
       "lacks the export 'qfxRender'"},
      {enginetest::BrokenDirectory("baddoc"),
       enginetest::BrokenDirectory("baddoc") + "/recorder_baddoc.so: ",
       "definition document: line 5: malformed XML: Start-end tags mismatch"},
      {twice.path(),
       twice.path() + "/b.so: ", "type 'scope' is already declared by " + twice.path() + "/a.so"},
  };
  for (const Case& c : cases) {
    FxePluginSet* set = fxe_load_plugins(c.directory.c_str());
    EXPECT_EQ(set, nullptr) << c.directory;
    fxe_unload_plugins(set);
    EXPECT_THAT(fxe_last_error(), StartsWith(c.starts));
    EXPECT_THAT(fxe_last_error(), HasSubstr(c.contains));
  }
  EXPECT_EQ(fxe_load_plugins(nullptr), nullptr);
  fxe_unload_plugins(nullptr);  // ignored
}

// A plug-in cut short (a copy interrupted, a full disk) would map without complaint and end the
// process on the first page past its end: it is refused before it is mapped, with both lengths.
TEST(PluginSets, ATruncatedPluginIsRefusedWithItsLength) {
  namespace fs = std::filesystem;
  const std::string whole = fxtest::PluginDirectory() + "/morefx.so";
  std::ifstream in(whole, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 4096u);
  const uint64_t size = bytes.size();
  struct Case {
    uint64_t keep;  // bytes left of the file
    uint64_t need;  // the length the message gives
  } cases[] = {
      {10, 16},            // not even the identification
      {40, 64},            // part of the ELF header
      {size / 100, size},  // the program headers there, every segment cut
      {size / 4, size},   {size / 2, size}, {size * 3 / 4, size},
      {size - 1, size},  // only the section header table's last byte missing
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string cut = dir.write("morefx.so", bytes.substr(0, c.keep));
    FxePluginSet* set = fxe_load_plugins(dir.path().c_str());
    EXPECT_EQ(set, nullptr) << c.keep;
    fxe_unload_plugins(set);
    EXPECT_EQ(std::string(fxe_last_error()), cut + ": does not load: truncated (" +
                                                 std::to_string(c.keep) + " of " +
                                                 std::to_string(c.need) + " bytes)");
  }
  // The whole copy loads.
  TempDir dir;
  dir.write("morefx.so", bytes);
  FxePluginSet* set = fxe_load_plugins(dir.path().c_str());
  EXPECT_NE(set, nullptr) << fxe_last_error();
  fxe_unload_plugins(set);
}

// Several directories are searched like a search path: the first directory with a file name
// supplies it, later libraries add their types, and a failure anywhere names its file.
TEST(PluginSets, SeveralDirectoriesSearchedInOrder) {
  namespace fs = std::filesystem;
  const std::string recorder = enginetest::RecorderDirectory();
  TempDir same;  // the recorder again under its own file name: hidden by the first directory
  fs::copy_file(recorder + "/recorder.so", same.path() + "/recorder.so");
  TempDir other;  // the recorder under another name: its types clash
  fs::copy_file(recorder + "/recorder.so", other.path() + "/other.so");

  const char* hidden[] = {recorder.c_str(), same.path().c_str()};
  FxePluginSet* set = fxe_load_plugin_dirs(hidden, 2);
  ASSERT_NE(set, nullptr) << fxe_last_error();
  const std::string doc = same.write("demo.qap", "<demo>\n<effect type=\"probe\"/>\n</demo>\n");
  FxeDocument* document = fxe_load_document(doc.c_str(), set);
  EXPECT_NE(document, nullptr) << fxe_last_error();
  fxe_unload_document(document);
  fxe_unload_plugins(set);

  // The real plug-ins after the recorder: both sets of types in one catalogue.
  const std::string real = fxtest::PluginDirectory();
  const char* both[] = {recorder.c_str(), real.c_str()};
  set = fxe_load_plugin_dirs(both, 2);
  ASSERT_NE(set, nullptr) << fxe_last_error();
  const std::string mixed =
      same.write("mixed.qap",
                 "<demo>\n<context type=\"openglrender\">\n<effect type=\"oval\"/>\n</context>\n"
                 "<effect type=\"probe\"/>\n</demo>\n");
  document = fxe_load_document(mixed.c_str(), set);
  EXPECT_NE(document, nullptr) << fxe_last_error();
  fxe_unload_document(document);
  fxe_unload_plugins(set);

  struct Case {
    std::vector<std::string> directories;
    std::string error;
  } cases[] = {
      {{recorder, other.path()}, other.path() + "/other.so: definition document: "},
      {{recorder, "/nonexistent/effects"}, "/nonexistent/effects: No such file or directory"},
      {{enginetest::BrokenDirectory("baddoc"), recorder},
       enginetest::BrokenDirectory("baddoc") + "/recorder_baddoc.so: "},
  };
  for (const Case& c : cases) {
    std::vector<const char*> names;
    for (const std::string& d : c.directories) names.push_back(d.c_str());
    set = fxe_load_plugin_dirs(names.data(), static_cast<int>(names.size()));
    EXPECT_EQ(set, nullptr) << c.error;
    fxe_unload_plugins(set);
    EXPECT_THAT(fxe_last_error(), StartsWith(c.error));
  }
  EXPECT_THAT(fxe_last_error(), HasSubstr("malformed XML"));
  const char* withNull[] = {recorder.c_str(), nullptr};
  EXPECT_EQ(fxe_load_plugin_dirs(withNull, 2), nullptr);
  EXPECT_EQ(fxe_load_plugin_dirs(withNull, 0), nullptr);
  EXPECT_EQ(fxe_load_plugin_dirs(nullptr, 1), nullptr);
}

// A set unloaded while a document still uses it stays until that document goes.
TEST(PluginSets, UnloadingTheSetBeforeItsDocumentKeepsTheLibrariesOpen) {
  enginetest::RecorderLog log;
  ASSERT_TRUE(log.ok());
  log.reset();
  TempDir dir;
  FxePluginSet* set = fxe_load_plugins(enginetest::RecorderDirectory().c_str());
  ASSERT_NE(set, nullptr) << fxe_last_error();
  const std::string path = dir.write("demo.qap", "<demo><effect type=\"probe\"/></demo>");
  FxeDocument* doc = fxe_load_document(path.c_str(), set);
  ASSERT_NE(doc, nullptr) << fxe_last_error();
  fxe_unload_plugins(set);
  EXPECT_EQ(fxe_load_document(path.c_str(), set), nullptr);  // no new documents from it
  EXPECT_THAT(fxe_last_error(), HasSubstr("being unloaded"));
  fxe_draw(doc);
  fxe_unload_document(doc);  // disposes through the still-open library, then closes the set
  EXPECT_EQ(log.trace({RECORDER_RENDER, RECORDER_DISPOSE}), "render 0 0, dispose 0");
  EXPECT_EQ(log.live(), 0);
}

}  // namespace
