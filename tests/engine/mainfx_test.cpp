// The engine with the real plug-in directory: documents of mainfx types.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine_fixture.h"
#include "libs/scene/writer.h"
#include "tests/support/output_capture.h"
#include "tests/support/plugin_library.h"

namespace {

using ::testing::HasSubstr;

// Loads documents of the real plug-in types and compares the outcome with exact texts: a
// successful load, a load error, a fault handed to a host, or a fault kept on the document. The
// fixture loads the plug-in set before each test and unloads it afterwards, so a test must unload
// its own documents first. Documents are written to a temporary directory as demo.qap, which is
// why the expected messages carry that path and a line number. Tests on RealPlugins run in the
// fault mode they find, and those that expect a host's handler to end the process do so in a
// child. ReportedFaults switches the mode for the length of one test.
class RealPlugins : public ::testing::Test {
 protected:
  void SetUp() override {
    set = fxe_load_plugins(fxtest::PluginDirectory().c_str());
    ASSERT_NE(set, nullptr) << fxe_last_error();
  }
  void TearDown() override { fxe_unload_plugins(set); }
  // Gives "loaded" or the error text, so a test can compare success and failure with one string.
  // The document is unloaded at once and never drawn, so only faults raised while loading can show
  // up here. Each call overwrites the same demo.qap.
  std::string loadError(const std::string& xml) {
    const std::string path = dir.write("demo.qap", xml);
    FxeDocument* doc = fxe_load_document(path.c_str(), set);
    if (doc) {
      fxe_unload_document(doc);
      return "loaded";
    }
    return fxe_last_error();
  }
  enginetest::TempDir dir;
  FxePluginSet* set = nullptr;
};

TEST_F(RealPlugins, AResourceReachesTheResourceTestEffect) {
  // The blob is 1234 bytes long, and that count is the number the debug line must end with.
  const std::string blob = dir.write("scene.bin", std::string(1234, 'x'));
  const std::string path = dir.write("demo.qap",
                                     "<demo>\n  <effect type=\"resourcetest\">\n"
                                     "    <set property=\"r\" value=\"" +
                                         blob +
                                         "\"/>\n"
                                         "  </effect>\n</demo>\n");
  FxeDocument* doc = nullptr;
  // Only the load runs inside the capture. The lambda sets doc by reference, so the document
  // outlives the capture and can be drawn below.
  const fxtest::CapturedOutput said =
      fxtest::CaptureOutput(true, [&] { doc = fxe_load_document(path.c_str(), set); });
  ASSERT_NE(doc, nullptr) << fxe_last_error();
  EXPECT_EQ(said.out, "");
  EXPECT_THAT(said.err,
              HasSubstr(" 1234\n"));  // "resource: <bytes> <byte count>" on the debug channel
  // Nothing is compared after this point; the effect only has to get through a step of time, a
  // draw and its disposal.
  fxe_advance(doc, 0.5f);
  fxe_draw(doc);
  fxe_unload_document(doc);
}

TEST_F(RealPlugins, MistakesAgainstTheRealDefinitions) {
  const std::string prefix = dir.path() + "/demo.qap:";
  EXPECT_EQ(loadError("<demo>\n\n<effect type=\"ovl\"/>\n</demo>"),
            prefix + "3: unknown effect type 'ovl'");
  EXPECT_EQ(
      loadError("<demo>\n<effect type=\"oval\"/>\n</demo>"),
      prefix +
          "2: oval cannot be placed at the top level of the document; its type is compatible with "
          "'openglcontext'");
  // Unlike 'ovl' above, 'box' is found among the definitions; it is refused at the later step of
  // creating it.
  EXPECT_EQ(loadError("<demo>\n<effect type=\"box\"/>\n</demo>"),
            prefix + "2: box: type 'box' is declared by mainfx.so but cannot be created");
  EXPECT_EQ(
      loadError(
          "<demo>\n<context type=\"q3dscene\">\n<effect type=\"trifacerender\"/>\n</context>\n</demo>"),
      prefix +
          "3: trifacerender cannot be placed in q3dscene (it provides 'q3dcontext'); its type is "
          "compatible with 'GL'");
}

// A host's fault handler that writes what it got to the standard error and ends the process
// with the fault's kind as its status, as a host that ends over faults (the player) would.
[[noreturn]] void EndWithTheFault(const FxeFault* fault, void*) {
  // The fault's fields stand between bars in a fixed order, which the patterns of the EXPECT_EXIT
  // tests rely on: [^|]* there skips the temporary path without running into the next field.
  std::fprintf(stderr, "[%d|%s|%s|%s]\n", fault->kind, fault->element, fault->brief,
               fault->message);
  std::fflush(stderr);
  // Adding 10 keeps the status apart from the 0 a child gives when the handler is never called:
  // the formula fault, kind 1, ends with 11 and the scene chunk fault, kind 3, with 13. _Exit runs
  // no exit handlers and need not flush stdio, hence the fflush before it.
  std::_Exit(10 + fault->kind);
}

// While the player's default mode holds, the engine hands a fault to the host's handler inside
// the draw (the plug-in and the engine never end the process); without a handler it takes the
// fault itself.
TEST_F(RealPlugins, AFormulaThatDoesNotParseGoesToTheHostsHandler) {
  // The formula holds a raw escape byte, which would steer a terminal if printed as it is. The
  // load must still succeed, because in this mode the formula fails at the draw.
  const std::string path = dir.write("demo.qap",
                                     "<demo>\n  <effect type=\"expression\" name=\"bad\">\n"
                                     "    <set property=\"expression\">sin(t\x1b[2J</set>\n"
                                     "  </effect>\n</demo>\n");
  FxeDocument* doc = fxe_load_document(path.c_str(), set);
  ASSERT_NE(doc, nullptr) << fxe_last_error();
  // The line that says where comes first, then the handler gets the fault.
  const std::string element = "demo.qap:2: expression 'bad'";
  // The handler is set inside the child only. The parent keeps its own copy of the document, not
  // yet drawn, and has no handler, which the second half of the test needs. In the pattern, four
  // backslashes before x1b match one printed backslash, so the escape byte must arrive as the text
  // \x1b.
  EXPECT_EXIT(
      {
        fxe_set_fault_handler(EndWithTheFault, nullptr);
        fxe_draw(doc);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(10 + FXE_FAULT_FORMULA),
      element + ": formula 'sin\\(t\\\\x1b\\[2J' does not parse\n\\[1\\|[^|]*" + element +
          "\\|parse error\\|[^|]*" + element +
          ": formula 'sin\\(t\\\\x1b\\[2J' does not parse: parse error at byte 6");
  // This draw runs in the test's own process without a handler, so it must return. Its message is
  // captured and dropped, and the fault is then read from the document.
  testing::internal::CaptureStderr();
  fxe_draw(doc);
  testing::internal::GetCapturedStderr();
  EXPECT_THAT(fxe_document_fault(doc), HasSubstr(element + ": formula 'sin(t"));
  fxe_unload_document(doc);
}

TEST_F(RealPlugins, AnUnknownSceneChunkGoesToTheHostsHandler) {
  scenefile::ChunkWriter w;
  // Taken from the low byte up, the number is 4A 55 4E 4B, the letters J, U, N, K, which is how
  // the message prints it. The chunk is empty: end follows begin directly.
  w.begin(0x4B4E554A);  // "JUNK"
  w.end();
  const std::vector<uint8_t> bytes = w.take();
  const std::string scene = dir.write("junk.scene", std::string(bytes.begin(), bytes.end()));
  const std::string path = dir.write("demo.qap",
                                     "<demo>\n<context type=\"q3dscene\" name=\"stage\">\n"
                                     "<set property=\"scene\" value=\"" +
                                         scene + "\"/>\n</context>\n</demo>\n");
  // Here the fault comes while the scene is being loaded, so the load itself belongs in the child;
  // in the formula test above only the draw does.
  EXPECT_EXIT(
      {
        fxe_set_fault_handler(EndWithTheFault, nullptr);
        fxe_load_document(path.c_str(), set);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(10 + FXE_FAULT_SCENE_CHUNK),
      "\\[3\\|[^|]*demo.qap:2: q3dscene 'stage'\\|Unknown CHUNK 'JUNK' found, aborting\\|[^|]*demo.qap:2: q3dscene "
      "'stage': scene file [^|]*junk.scene: Unknown CHUNK 'JUNK' found, aborting\\]");
}

// Messages about key texts name the element and its document line.
TEST_F(RealPlugins, KeyTextMessagesNameTheirElement) {
  // The second of the two keys has nan as its first number. It alone is left out, counted from 1
  // in the message, and the document still loads.
  const std::string path = dir.write(
      "demo.qap",
      "<demo>\n  <effect type=\"spline\" name=\"wobble\">\n"
      "    <set property=\"data\">KEY 0 1 0 0 0 KEY nan 2 0 0 0</set>\n  </effect>\n</demo>\n");
  testing::internal::CaptureStderr();
  FxeDocument* doc = fxe_load_document(path.c_str(), set);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(doc, nullptr) << fxe_last_error();
  EXPECT_THAT(
      err,
      HasSubstr("demo.qap:2: spline 'wobble': spline key text: key 2 left out: a number is NaN or "
                "infinite\n"));
  fxe_unload_document(doc);
}

// A host that takes faults (the studio) gets the two faults that end the player as load
// errors, or, for a formula changed while the document runs, as the document's fault.
class ReportedFaults : public RealPlugins {
 protected:
  // The base must come first, since it makes the plug-in set. The mode is set without naming a set
  // or a document, so the old value is kept for TearDown; otherwise it would carry over to later
  // tests in the same process.
  void SetUp() override {
    RealPlugins::SetUp();
    previous = fxe_set_fault_mode(FXE_FAULTS_REPORTED);
  }
  // Undoes SetUp in reverse order: the mode goes back before the base unloads the set.
  void TearDown() override {
    fxe_set_fault_mode(previous);
    RealPlugins::TearDown();
  }
  int previous = FXE_FAULTS_END_PROCESS;
};

TEST_F(ReportedFaults, FormulasThatDoNotParseAreLoadErrors) {
  const std::string at = dir.path() + "/demo.qap:";
  struct Case {
    const char* element;
    std::string message;
  };
  // Byte positions count from 0, so a text that ends too soon is reported at its length: 'sin(t*2'
  // has 7 bytes and fails at byte 7, while the ';' of 't;' is byte 1. An element without a name is
  // described by its type alone.
  const Case cases[] = {
      {"<effect type=\"expression\" name=\"bad\">\n<set property=\"expression\">sin(t*2</set>",
       at +
           "2: expression 'bad': formula 'sin(t*2' does not parse: parse error at byte 7: the text ends too soon"},
      {"<effect type=\"vectorexpression\">\n<set property=\"comp2\" value=\"t;\"/>",
       at +
           "2: vectorexpression: formula 't;' does not parse: parse error at byte 1: ';' cannot stand here"},
      {"<effect type=\"gridcustom\" name=\"g\">\n<set property=\"ydist\" value=\"col +\"/>",
       at +
           "2: gridcustom 'g': formula 'col +' does not parse: parse error at byte 5: the text ends too soon"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    const std::string error =
        loadError(std::string("<demo>\n") + c.element + "\n</effect>\n</demo>\n");
    // Ends the capture and drops the text. GoogleTest allows one stdout capture at a time, so each
    // must be closed before the next turn of the loop opens another.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, c.message);
  }
  // A good formula is not evaluated at init: no random number is drawn there.
  testing::internal::CaptureStdout();
  EXPECT_EQ(
      loadError(
          "<demo><effect type=\"expression\"><set property=\"expression\" value=\"rand(5)\"/></effect></demo>"),
      "loaded");
  testing::internal::GetCapturedStdout();
}

TEST_F(ReportedFaults, AnUnknownSceneChunkIsALoadError) {
  scenefile::ChunkWriter w;
  w.begin(0x4B4E554A);  // "JUNK"
  w.end();
  const std::vector<uint8_t> bytes = w.take();
  const std::string scene = dir.write("junk.scene", std::string(bytes.begin(), bytes.end()));
  testing::internal::CaptureStdout();
  // The same scene as in the handler test, but loaded in the test's own process: in this mode the
  // load has to return with an error.
  const std::string error = loadError(
      "<demo>\n<context type=\"q3dscene\" name=\"stage\">\n<set property=\"scene\" value=\"" +
      scene + "\"/>\n</context>\n</demo>\n");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(error, dir.path() + "/demo.qap:2: q3dscene 'stage': scene file " + scene +
                       ": Unknown CHUNK 'JUNK' found, aborting");
}

TEST_F(ReportedFaults, AFormulaChangedWhileRunningSwitchesItsElementOff) {
  const std::string path = dir.write("demo.qap",
                                     "<demo>\n  <effect type=\"expression\" name=\"e\">\n"
                                     "    <set property=\"expression\" value=\"t*2\"/>\n"
                                     "  </effect>\n</demo>\n");
  FxeDocument* doc = fxe_load_document(path.c_str(), set);
  ASSERT_NE(doc, nullptr) << fxe_last_error();
  fxe_set_clock_time(doc, "main", 1.0);
  fxe_draw(doc);
  // A document without a fault gives an empty string, not null. This check shows that the fault
  // below comes from the changed text.
  EXPECT_STREQ(fxe_document_fault(doc), "");
  // The 0 picks the document's only element. The call reports success although "(t" does not
  // parse; the fault is read after the draws.
  ASSERT_EQ(fxe_set_input_text(doc, 0, "expression", "(t"), 1) << fxe_last_error();
  testing::internal::CaptureStdout();
  fxe_draw(doc);
  fxe_draw(doc);  // skipped from now on: the fault stays the first one
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(
      std::string(fxe_document_fault(doc)),
      path +
          ":2: expression 'e': formula '(t' does not parse: parse error at byte 2: the text ends too soon");
  fxe_unload_document(doc);
}

// A tunnel's "geom" feeds trifacerender's "trivertexarray": the two name one geometry list.
TEST_F(RealPlugins, ATunnelFeedsTrifacerender) {
  EXPECT_EQ(
      loadError(
          "<demo>\n<context type=\"openglrender\">\n"
          "  <effect type=\"tritunnel\" name=\"tube\"/>\n"
          "  <effect type=\"trifacerender\"><set property=\"trilist\" source=\"tube.tunnel\"/></effect>\n"
          "</context>\n</demo>\n"),
      "loaded");
  EXPECT_EQ(
      loadError(
          "<demo>\n<context type=\"openglrender\">\n"
          "  <effect type=\"tritunnel\" name=\"tube\"/>\n"
          "  <effect type=\"drawgrid\"><set property=\"grid\" source=\"tube.tunnel\"/></effect>\n"
          "</context>\n</demo>\n"),
      dir.path() +
          "/demo.qap:4: drawgrid: property 'grid': source 'tube.tunnel' is of type 'geom', the "
          "property of type 'float-grid'");
}

}  // namespace
