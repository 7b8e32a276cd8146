// Saving edited curves: load a document, edit curves in place as the spline editor does, save,
// load the saved file again and find the same curves; the rest of the source stays as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_internal.h"
#include "vintra/fxengine.h"
#include "libs/violib/violib.h"
#include "mainfx/properties.h"
#include "plugins/mainfx/splines/spline_effects/spline_effects.h"
#include "tests/support/test_files.h"

namespace {

class SaveTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/curves-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The plug-ins may sit in an "effects" subdirectory or directly in the plug-in directory; only
    // when both fail does the setup fail.
    plugins_ = fxe_load_plugins(FX_PLUGIN_DIR "/effects");
    if (!plugins_) plugins_ = fxe_load_plugins(FX_PLUGIN_DIR);
    ASSERT_NE(plugins_, nullptr) << fxe_last_error();
  }
  void TearDown() override {
    // Documents go before the plug-ins, because their effects run code that lives in the plug-in
    // libraries.
    for (FxeDocument* d : documents_) fxe_unload_document(d);
    fxe_unload_plugins(plugins_);
    std::filesystem::remove_all(dir_);
  }

  // Binary mode keeps line ends byte for byte. The name may include a subdirectory, which must
  // exist already. The temporary stream closes at the end of its statement, so the file is
  // complete when the path is returned.
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The fixture keeps the document until TearDown, so tests must not unload it, and a document
  // loaded earlier stays available for comparison with its reloaded copy. A failed load returns
  // null, which callers check.
  FxeDocument* load(const std::string& path) {
    testing::internal::CaptureStdout();  // the spline effects' progress lines
    FxeDocument* d = fxe_load_document(path.c_str(), plugins_);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(d, nullptr) << fxe_last_error();
    if (d) documents_.push_back(d);
    return d;
  }

  // The spline effect of element `index` (document order), as the spline editor sees it.
  static mainfx::QSpline* spline(FxeDocument* d, size_t index) {
    // The casts are unchecked: the index must name a spline effect. Clocks are not counted, so in
    // kDocument index 0 is "path" although a clock comes first.
    return static_cast<mainfx::QSpline*>(
        reinterpret_cast<fx::EffectBase*>(d->nodes.at(index).effect));
  }

  // The number of values must fit the curve's dimension: 1 for a spline, 3 for a vector spline, 4
  // for an rgba spline. Callers run vio_spline_prepare once their keys are in. A failed assertion
  // here ends only this helper, not the test.
  static void addKey(VioSpline* curve, float time, std::vector<float> values, float tension = 0) {
    VioSplineKey* k = vio_spline_new_key(curve);
    k->time = time;
    k->tension = tension;
    std::copy(values.begin(), values.end(), k->values);
    ASSERT_EQ(vio_spline_add_key(curve, k), 1);
  }

  std::string dir_;
  FxePluginSet* plugins_ = nullptr;
  std::vector<FxeDocument*> documents_;
};

// Holds the key data in each form a save has to handle: element text ("path"), no data at all
// ("fade"), an empty element ("tint") and an attribute ("untouched"). The mixed quotes, extra
// spaces and comments would show up any needless reformatting.
const char* kDocument = R"(<?xml version="1.0"?>
<demo>
  <!-- a path, a fade and a tint to edit -->
  <clock name="beat" tempo='2'/>
  <effect type="vectorspline" name="path" start="1" end="50">
    <set property="type" value="hermite"/>
    <set property="data">KEY 0 0 0 0 0 0 0
      KEY 1 1 2 3 0 0 0</set>
    <set property="scale"   value="1"/>
  </effect>
  <effect type="spline" name="fade"/>
  <effect type="rgbaspline" name="tint" clock="beat">
    <set property="loop" value="restart"/><!-- keep me -->
    <set property="data"/>
  </effect>
  <effect type="spline" name="untouched">
    <set property="data" value="KEY 0 5 0 0 0"/>
  </effect>
</demo>
)";

TEST_F(SaveTest, SavedCurvesLoadAgainAsEdited) {
  const std::string path = write("demo.qap", kDocument);
  FxeDocument* doc = load(path);
  ASSERT_NE(doc, nullptr);
  // Edit as the editor does: keys, interpolation type, then prepare.
  mainfx::QSpline* pathEffect = spline(doc, 0);
  // Becomes the third KEY line of the saved text: time 2.5, the three values, then tension 0.5.
  addKey(pathEffect->curve, 2.5f, {5, -5, 0.25f}, 0.5f);
  pathEffect->curve->type = VIO_SPLINE_BSPLINE;
  vio_spline_prepare(pathEffect->curve);
  mainfx::QSpline* fade = spline(doc, 1);
  // Without data in the source the curve already has keys at 0, 1 and 2, all with value 0, so the
  // new key at 0.5 is saved as the second of four.
  addKey(fade->curve, 0.5f, {0.75f});
  vio_spline_prepare(fade->curve);
  mainfx::QSpline* tint = spline(doc, 2);
  // An empty data element gives a curve without keys, unlike a missing one, so this key is the
  // only one saved.
  addKey(tint->curve, 1, {1, 0.5f, 0.25f, 1});
  vio_spline_prepare(tint->curve);

  // A null path saves into the file the document was loaded from.
  ASSERT_EQ(fxe_save_document(doc, nullptr), 1) << fxe_last_error();
  const std::string saved = fxtest::ReadFile(path);
  // Data stays where the source had it. In element text the keys end in plain newlines; in an
  // attribute they end in &#10;, since an XML parser turns a raw newline there into a space.
  // "fade" has to be opened up from a self-closing tag to take its new element, and "untouched" is
  // rewritten with six decimals although nobody edited it.
  EXPECT_EQ(
      saved,
      "<?xml version=\"1.0\"?>\n"
      "<demo>\n"
      "  <!-- a path, a fade and a tint to edit -->\n"
      "  <clock name=\"beat\" tempo='2'/>\n"
      "  <effect type=\"vectorspline\" name=\"path\" start=\"1\" end=\"50\">\n"
      "    <set property=\"type\" value=\"bspline\"/>\n"
      "    <set property=\"data\">KEY 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
      "KEY 1.000000 1.000000 2.000000 3.000000 0.000000 0.000000 0.000000\n"
      "KEY 2.500000 5.000000 -5.000000 0.250000 0.500000 0.000000 0.000000\n"
      "</set>\n"
      "    <set property=\"scale\"   value=\"1\"/>\n"
      "  </effect>\n"
      "  <effect type=\"spline\" name=\"fade\">\n"
      "    <set property=\"data\" value=\"KEY 0.000000 0.000000 0.000000 0.000000 0.000000&#10;"
      "KEY 0.500000 0.750000 0.000000 0.000000 0.000000&#10;"
      "KEY 1.000000 0.000000 0.000000 0.000000 0.000000&#10;"
      "KEY 2.000000 0.000000 0.000000 0.000000 0.000000&#10;\"/>\n"
      "  </effect>\n"
      "  <effect type=\"rgbaspline\" name=\"tint\" clock=\"beat\">\n"
      "    <set property=\"loop\" value=\"restart\"/><!-- keep me -->\n"
      "    <set property=\"data\" value=\"KEY 1.000000 1.000000 0.500000 0.250000 1.000000 0.000000 0.000000 0.000000&#10;\"/>\n"
      "  </effect>\n"
      "  <effect type=\"spline\" name=\"untouched\">\n"
      "    <set property=\"data\" value=\"KEY 0.000000 5.000000 0.000000 0.000000 0.000000&#10;\"/>\n"
      "  </effect>\n"
      "</demo>\n");

  // The edited document is still loaded, so both sets of curves can be evaluated side by side.
  FxeDocument* again = load(path);
  ASSERT_NE(again, nullptr);
  for (size_t element = 0; element < 4; ++element) {
    VioSpline* edited = spline(doc, element)->curve;
    VioSpline* reloaded = spline(again, element)->curve;
    EXPECT_EQ(reloaded->type, edited->type) << element;
    EXPECT_EQ(spline(again, element)->loopMode, spline(doc, element)->loopMode) << element;
    // Runs from before the first key to past the last, at 2.5. A step of 0.125 is exact in binary,
    // so the times do not drift.
    for (float t = -1; t < 4; t += 0.125f) {
      // The edited curve's values are copied out before the reloaded curve is evaluated.
      const std::vector<float> a(vio_spline_evaluate(edited, t),
                                 vio_spline_evaluate(edited, t) + edited->dimension);
      const float* b = vio_spline_evaluate(reloaded, t);
      for (int j = 0; j < edited->dimension; ++j)
        EXPECT_FLOAT_EQ(b[j], a[size_t(j)]) << element << " t=" << t;
    }
  }
  // Saving again without edits writes the same text.
  const std::string second = dir_ + "/second.qap";
  ASSERT_EQ(fxe_save_document(again, second.c_str()), 1) << fxe_last_error();
  // The second file equals the first, so the saved form is a fixed point: loading and saving it
  // changes nothing more.
  EXPECT_EQ(fxtest::ReadFile(second), saved);
}

TEST_F(SaveTest, ByteOrderMarkAndWindowsLineEndsStayAsTheyWere) {
  // Starts with the three bytes of the UTF-8 byte order mark and has two-byte characters in a
  // comment. One key text is broken over two lines by a Windows line end.
  const std::string source =
      "\xEF\xBB\xBF<demo>\r\n  <!-- \xC3\xA9t\xC3\xA9 -->\r\n"
      "  <effect type=\"spline\" name=\"a\">\r\n    <set property=\"data\">KEY 0 1\r\n 0 0 0</set>\r\n"
      "  </effect>\r\n  <effect type=\"spline\" name=\"b\"><set property=\"type\" value=\"linear\"/></effect>\r\n"
      "</demo>\r\n";
  const std::string path = write("windows.qap", source);
  FxeDocument* doc = load(path);
  ASSERT_NE(doc, nullptr);
  addKey(spline(doc, 0)->curve, 2, {3});
  vio_spline_prepare(spline(doc, 0)->curve);
  // Only the type changes here, yet the save also writes out the keys of the curve, which the
  // source left to their defaults.
  spline(doc, 1)->curve->type = VIO_SPLINE_HERMITE;
  ASSERT_EQ(fxe_save_document(doc, nullptr), 1) << fxe_last_error();
  // Line ends outside the key text stay \r\n, and the line break added inside "b" is \r\n too. The
  // rewritten key text itself uses a plain \n between keys.
  EXPECT_EQ(
      fxtest::ReadFile(path),
      "\xEF\xBB\xBF<demo>\r\n  <!-- \xC3\xA9t\xC3\xA9 -->\r\n"
      "  <effect type=\"spline\" name=\"a\">\r\n    <set property=\"data\">"
      "KEY 0.000000 1.000000 0.000000 0.000000 0.000000\nKEY 2.000000 3.000000 0.000000 0.000000 0.000000\n"
      "</set>\r\n  </effect>\r\n"
      "  <effect type=\"spline\" name=\"b\">\r\n    <set property=\"data\" value=\"KEY 0.000000 0.000000 0.000000 0.000000 0.000000&#10;"
      "KEY 1.000000 0.000000 0.000000 0.000000 0.000000&#10;KEY 2.000000 0.000000 0.000000 0.000000 0.000000&#10;\"/>"
      "<set property=\"type\" value=\"hermite\"/></effect>\r\n"
      "</demo>\r\n");
  EXPECT_NE(load(path), nullptr);
}

TEST_F(SaveTest, AFailedSaveLeavesTheOldFileAndSavesLater) {
  const std::string path = write("demo.qap", kDocument);
  FxeDocument* doc = load(path);
  ASSERT_NE(doc, nullptr);
  addKey(spline(doc, 1)->curve, 3, {9});
  vio_spline_prepare(spline(doc, 1)->curve);
  // A directory where the file should go: the rename fails, nothing is left behind.
  const std::string blocked = dir_ + "/blocked.qap";
  // A regular file cannot be renamed over a directory, so this save gets as far as its last step
  // before it fails.
  std::filesystem::create_directory(blocked);
  EXPECT_EQ(fxe_save_document(doc, blocked.c_str()), 0);
  EXPECT_NE(std::string(fxe_last_error()).find(blocked + ": cannot write"), std::string::npos)
      << fxe_last_error();
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  // Here the parent directory does not exist, so the save fails before it can write anything.
  EXPECT_EQ(fxe_save_document(doc, (dir_ + "/missing/demo.qap").c_str()), 0);
  EXPECT_NE(std::string(fxe_last_error()).find("missing/demo.qap"), std::string::npos)
      << fxe_last_error();
  // Counts regular files only, which leaves out the "blocked.qap" directory. Only demo.qap should
  // be there; a forgotten temporary file would make it 2.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(fxtest::ReadFile(path), kDocument);
  // The values the failed saves could not write are written by the next save.
  ASSERT_EQ(fxe_save_document(doc, path.c_str()), 1) << fxe_last_error();
  EXPECT_NE(fxtest::ReadFile(path).find("KEY 3.000000 9.000000"), std::string::npos);
  EXPECT_EQ(fxe_save_document(nullptr, path.c_str()), 0);
}

// Key texts with a timescale go back as the author wrote them: saving and loading again, three
// times over, keeps the curve where it was and the text as the first save wrote it. A timescale
// of 0 cannot be undone, so that key text stays exactly as written.
TEST_F(SaveTest, TimescaledCurvesKeepTheirTimesOverRepeatedSaves) {
  // Scales such as 3 and 0.37 turn times like 0.7 and 5.123457 into floats that are not exact, so
  // undoing the scale must still round to the six decimals in the file.
  const std::string path = write("scaled.qap", R"(<demo>
  <effect type="spline" name="double"><set property="timescale" value="2"/><set property="data" value="KEY 0 0 0 0 0 KEY 1 1 0 0 0"/></effect>
  <effect type="vectorspline" name="third"><set property="timescale" value="3"/><set property="data" value="KEY 0.1 1 2 3 0 0 0 KEY 0.7 4 5 6 0.5 0 0 KEY 2.35 7 8 9 0 0 0"/></effect>
  <effect type="spline" name="odd"><set property="timescale" value="0.37"/><set property="data" value="KEY 0.3 1 0 0 0 KEY 5.123457 2 0 0 0 KEY 11.1 3 0 0 0"/></effect>
  <effect type="spline" name="frozen"><set property="timescale" value="0"/><set property="data" value="KEY 0 0 0 0 0 KEY 1 1 0 0 0"/></effect>
</demo>
)");
  FxeDocument* doc = load(path);
  ASSERT_NE(doc, nullptr);
  // Key times as loaded, with the timescale already applied: "double" has keys at 0 and 1 and a
  // scale of 2, so its times are 0 and 2.
  std::vector<std::vector<float>> times(4);
  for (size_t e = 0; e < 4; ++e)
    for (const VioSplineKey* k = spline(doc, e)->curve->first; k; k = k->next)
      times[e].push_back(k->time);
  EXPECT_EQ(times[0], (std::vector<float>{0, 2}));

  std::string first;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("save " + std::to_string(round + 1));
    ASSERT_EQ(fxe_save_document(doc, nullptr), 1) << fxe_last_error();
    const std::string saved = fxtest::ReadFile(path);
    if (round == 0) first = saved;
    EXPECT_EQ(saved, first);
    // The next round works on the document just saved and reloaded, so a small error in each pass
    // would add up and show.
    doc = load(path);
    ASSERT_NE(doc, nullptr);
    for (size_t e = 0; e < 4; ++e) {
      std::vector<float> now;
      for (const VioSplineKey* k = spline(doc, e)->curve->first; k; k = k->next)
        now.push_back(k->time);
      // Compares floats exactly on purpose: a time that is off by one rounding step counts as
      // moved.
      EXPECT_EQ(now, times[e]) << "element " << e;
    }
    // The largest key time is kept in scaled time, 1 * 2 = 2; a scale applied twice would give 4.
    EXPECT_EQ(spline(doc, 0)->largestKeyTime, 2);
  }
  EXPECT_NE(
      first.find(
          "value=\"KEY 0.000000 0.000000 0.000000 0.000000 0.000000&#10;KEY 1.000000 1.000000 "),
      std::string::npos)
      << first;
  // The file holds the times before scaling: 0.7 is loaded as about 2.1 and must go back as
  // 0.700000.
  EXPECT_NE(
      first.find("value=\"KEY 0.100000 1.000000 2.000000 3.000000 0.000000 0.000000 0.000000&#10;"
                 "KEY 0.700000 4.000000 5.000000 6.000000 0.500000 0.000000 0.000000&#10;"
                 "KEY 2.350000 7.000000"),
      std::string::npos)
      << first;
  EXPECT_NE(
      first.find("\"KEY 0.300000 1.000000 0.000000 0.000000 0.000000&#10;KEY 5.123457 2.000000"),
      std::string::npos)
      << first;
  // The match runs on to the end of the document, so it can only be "frozen", the last effect. Its
  // keys keep their short form without decimals.
  EXPECT_NE(first.find("value=\"KEY 0 0 0 0 0 KEY 1 1 0 0 0\"/></effect>\n</demo>"),
            std::string::npos)
      << first;
}

// The editor changes the loop points in place, on the effect's loopstart and loopend inputs: Save
// writes them with the rest of what the editor changed.
TEST_F(SaveTest, LoopPointsChangedInPlaceAreSaved) {
  // loopstart is in the source and loopend is not, so the save must change one element and add the
  // other.
  const std::string path = write("loops.qap", R"(<demo>
  <effect type="spline" name="a">
    <set property="loop" value="restart"/>
    <set property="loopstart" value="0.5"/>
  </effect>
</demo>
)");
  FxeDocument* doc = load(path);
  ASSERT_NE(doc, nullptr);
  mainfx::QSpline* a = spline(doc, 0);
  // What the spline editor's applyEdits does with its Loop fields.
  *a->inputValue(mainfx::props::spline::kLoopstart) = 0.25f;
  *a->inputValue(mainfx::props::spline::kLoopend) = 1.5f;
  // The new values went straight into the inputs without any host call, so the save has to find
  // the difference by itself.
  ASSERT_EQ(fxe_save_document(doc, nullptr), 1) << fxe_last_error();
  const std::string saved = fxtest::ReadFile(path);
  EXPECT_NE(saved.find("<set property=\"loopend\" value=\"1.5\"/>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<set property=\"loopstart\" value=\"0.25\"/>"), std::string::npos) << saved;
  FxeDocument* again = load(path);
  ASSERT_NE(again, nullptr);
  // 0.25 and 1.5 are exact in binary, so plain equality holds after the trip through text.
  EXPECT_EQ(spline(again, 0)->in(mainfx::props::spline::kLoopstart), 0.25f);
  EXPECT_EQ(spline(again, 0)->in(mainfx::props::spline::kLoopend), 1.5f);
  // Nothing changed since: the next save writes the same text.
  ASSERT_EQ(fxe_save_document(again, nullptr), 1) << fxe_last_error();
  EXPECT_EQ(fxtest::ReadFile(path), saved);
}

// A document opened through a symbolic link is saved into the file the link names; the link stays.
TEST_F(SaveTest, SavingThroughALinkWritesItsTargetAndKeepsTheLink) {
  std::filesystem::create_directories(dir_ + "/real");
  std::filesystem::create_directories(dir_ + "/links");
  write("real/t.qap", kDocument);
  // The target is relative to the "links" directory, so the save must resolve it from there and
  // not from the working directory.
  std::filesystem::create_symlink("../real/t.qap", dir_ + "/links/l.qap");
  std::filesystem::create_symlink("l.qap", dir_ + "/links/chain.qap");  // a link to the link
  for (const char* opened : {"links/l.qap", "links/chain.qap"}) {
    SCOPED_TRACE(opened);
    FxeDocument* doc = load(dir_ + "/" + opened);
    ASSERT_NE(doc, nullptr);
    addKey(spline(doc, 1)->curve, 7, {9});
    vio_spline_prepare(spline(doc, 1)->curve);
    ASSERT_EQ(fxe_save_document(doc, nullptr), 1) << fxe_last_error();
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/links/l.qap"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/links/chain.qap"));
    // The link's own text must be unchanged too, not replaced by an absolute path to the same
    // file.
    EXPECT_EQ(std::filesystem::read_symlink(dir_ + "/links/l.qap"), "../real/t.qap");
    EXPECT_NE(fxtest::ReadFile(dir_ + "/real/t.qap").find("KEY 7.000000 9.000000"),
              std::string::npos);
    // Counts everything in the directory; the cast to void only keeps the unused loop variable
    // from causing a warning.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/links"))
      entries += 1, (void)entry;
    EXPECT_EQ(entries, 2u);  // no temporary file left beside the links
  }
  // A link that points at nothing yet: the save makes the file it names.
  std::filesystem::create_symlink("../real/new.qap", dir_ + "/links/dangling.qap");
  FxeDocument* doc = load(dir_ + "/real/t.qap");
  ASSERT_NE(doc, nullptr);
  // The document was loaded from real/t.qap, but the explicit path wins, and the new file appears
  // in "real" beside it.
  ASSERT_EQ(fxe_save_document(doc, (dir_ + "/links/dangling.qap").c_str()), 1) << fxe_last_error();
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/links/dangling.qap"));
  // Nothing was edited since the load, so the new file has to match the one it came from.
  EXPECT_EQ(fxtest::ReadFile(dir_ + "/real/new.qap"), fxtest::ReadFile(dir_ + "/real/t.qap"));
  // A loop of links is refused with its reason.
  std::filesystem::create_symlink("loop2.qap", dir_ + "/links/loop1.qap");
  // loop1 names loop2 and loop2 names loop1, so following them never reaches a file.
  std::filesystem::create_symlink("loop1.qap", dir_ + "/links/loop2.qap");
  EXPECT_EQ(fxe_save_document(doc, (dir_ + "/links/loop1.qap").c_str()), 0);
  EXPECT_NE(std::string(fxe_last_error()).find("loop1.qap: cannot follow the link"),
            std::string::npos)
      << fxe_last_error();
}

// Temporary files that saves killed half-way left beside a document are removed by its next save,
// unless a running process still holds one; other files stay.
TEST_F(SaveTest, StaleTemporaryFilesOfTheDocumentAreRemovedByTheNextSave) {
  const std::string path = write("demo.qap", kDocument);
  FxeDocument* doc = load(path);
  ASSERT_NE(doc, nullptr);
  // Leftovers are recognised by name: the document's file name, ".saving-" and six letters or
  // digits.
  const std::vector<std::string> stale = {"demo.qap.saving-Ab3xY9", "demo.qap.saving-000000"};
  // Each name misses the rule in one way: held by a lock, another document's name, seven
  // characters instead of six, a dot among the six, and "saved" instead of "saving".
  const std::vector<std::string> kept = {"demo.qap.saving-held00", "other.qap.saving-Ab3xY9",
                                         "demo.qap.saving-toolong", "demo.qap.saving-ab.def",
                                         "demo.qap.saved-Ab3xY9"};
  for (const std::string& name : stale) write(name, std::string(1000, 'x'));
  for (const std::string& name : kept) write(name, "x");
  // A save running in another process holds its temporary file locked.
  const int held = open((dir_ + "/demo.qap.saving-held00").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // An flock lock belongs to the open file description, so a second open in this same process
  // meets it just as another process would.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  addKey(spline(doc, 1)->curve, 3, {9});
  vio_spline_prepare(spline(doc, 1)->curve);
  ASSERT_EQ(fxe_save_document(doc, nullptr), 1) << fxe_last_error();
  // Released only after the save, which has to see the lock while it looks for leftovers.
  close(held);
  for (const std::string& name : stale)
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + name)) << name;
  for (const std::string& name : kept)
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/" + name)) << name;
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) entries += 1, (void)entry;
  // The document and the five kept files make 6; the save's own temporary file must be gone as
  // well.
  EXPECT_EQ(entries, 1 + kept.size());
}

// Save refuses a file the user may not write, as editors do, and leaves it as it was. Run as
// root, the save is made by a child process that became an ordinary user (nobody), on a file of
// root's in a directory anyone may write.
TEST_F(SaveTest, AFileTheUserMayNotWriteIsRefused) {
  const std::string path = write("locked.qap", kDocument);
  FxeDocument* doc = load(path);
  ASSERT_NE(doc, nullptr);
  addKey(spline(doc, 1)->curve, 3, {9});
  vio_spline_prepare(spline(doc, 1)->curve);
  std::string error;
  int result = -1;
  // Root may write a file whatever its mode, so taking away the write permission only works as a
  // test for an ordinary user.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    result = fxe_save_document(doc, nullptr);
    error = fxe_last_error();
  } else {
    // mkdtemp makes the directory private to its owner. Opened up, it would let the child create
    // and rename files there, so the refusal has to come from the permissions of the file itself.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // The child gets its own copy of the loaded and edited document, so it can save without
    // loading again.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(out[0]);
      // The groups go first and the user last: once setuid has given up root, the process may no
      // longer change its groups.
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      const int saved = fxe_save_document(doc, nullptr);
      const std::string said = fxe_last_error();
      // The error text exists only in the child's memory, so it goes back through the pipe. The ::
      // is needed because the fixture's own write hides the system call.
      if (::write(out[1], said.data(), said.size()) < 0) _exit(4);
      // The save's result, 0 or 1, travels as the exit status. _exit leaves without running
      // TearDown, which would delete the directory under the parent.
      _exit(saved);
    }
    // The parent must close its copy of the write end, or read would never report the end of the
    // data.
    close(out[1]);
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) error.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    // Waits only after the pipe has been drained, so the child cannot be stuck on a full pipe
    // while the parent waits for it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    result = WEXITSTATUS(status);
    ASSERT_NE(result, 3) << "cannot become nobody";
  }
  EXPECT_EQ(result, 0);
  // The message must begin with this text; rfind with position 0 does not accept it further in.
  EXPECT_EQ(error.rfind("read-only: " + path, 0), 0u) << error;
  EXPECT_EQ(fxtest::ReadFile(path), kDocument);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Replacing the file by a renamed one would have made the child's user its owner.
  EXPECT_EQ(st.st_uid, geteuid());
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) entries += 1, (void)entry;
  // Only the document is left, so the refused save did not leave a temporary file behind.
  EXPECT_EQ(entries, 1u);
}

}  // namespace
