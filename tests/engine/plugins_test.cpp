// Plug-in sets: what loads, and how each kind of failure is reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine_fixture.h"
#include "tests/support/plugin_library.h"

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
       enginetest::BrokenDirectory("noexport") + "/recorder_noexport.so: ", "lacks the export 'qfxRender'"},
      {enginetest::BrokenDirectory("baddoc"),
       enginetest::BrokenDirectory("baddoc") + "/recorder_baddoc.so: ",
       "definition document: line 5: malformed XML: Start-end tags mismatch"},
      {twice.path(), twice.path() + "/b.so: ",
       "type 'scope' is already declared by " + twice.path() + "/a.so"},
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
