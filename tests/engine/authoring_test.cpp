// What editing tools ask of the engine: documents from text, checks without loading, the source
// that Save starts from, values and times changed in a running document, and the catalogue.
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine_fixture.h"

namespace enginetest {
namespace {

// Drives the calls an editor makes on a document and reads back what the engine kept: the source
// text, the input values, the last error and the recorder's log of calls. Apart from the catalogue
// test, the tests start from one shared text and make their variants by replacing pieces of it. A
// text goes either through a load, which yields a running document, or through a check, whose
// outcome becomes a string: "ok" or the error. Refused calls are followed by a look at the state
// they must leave alone.
class Authoring : public EngineTest {
 protected:
  // The path only gives the document its name, since the text comes from memory. That name later
  // leads the error messages and is where a save without a path of its own goes.
  FxeDocument* fromText(const std::string& text) {
    FxeDocument* doc = fxe_load_document_text((dir.path() + "/doc.qap").c_str(), text.data(),
                                              text.size(), plugins);
    // A failed load gives null, which stays out of the list, so the list holds loaded documents
    // only.
    if (doc) documents.push_back(doc);
    return doc;
  }
  // Returning the error as text lets a test compare acceptance and refusal in the same way.
  std::string check(const std::string& text) {
    if (fxe_check_document_text("doc.qap", text.data(), text.size(), plugins)) return "ok";
    return fxe_last_error();
  }
};

const char kDocument[] = R"(<demo>
  <!-- kept by saves -->
  <context type="scope" name="outer">
    <effect type="probe" name="p" start="1" end="5">
      <set property="f" value="2.5"/>
      <set property="label" value="first"/>
    </effect>
    <effect type="probe" name="q">
      <set property="f" source="p.fsum"/>
    </effect>
  </context>
</demo>
)";

TEST_F(Authoring, LoadsFromTextAndSavesToItsName) {
  FxeDocument* doc = fromText(kDocument);
  ASSERT_NE(doc, nullptr) << fxe_last_error();
  // The context and its two effects count; the XML comment and the set entries do not.
  EXPECT_EQ(fxe_element_count(doc), 3);
  size_t size = 0;
  EXPECT_EQ(std::string(fxe_document_source(doc, &size)), kDocument);
  // sizeof includes the literal's closing zero byte, which the reported length leaves out.
  EXPECT_EQ(size, sizeof kDocument - 1);

  // A runtime input changes in place, the effect reads it at its next render, and Save writes it.
  ASSERT_EQ(fxe_set_input_text(doc, 1, "f", " 4.25 "), 1) << fxe_last_error();
  // Input 2 of the probe is f, after fail and label. The value is read from the effect's own
  // record, so this shows the change arrived without a new load.
  EXPECT_EQ(input<float>(1, 2), 4.25f);
  // The blanks around the number are gone from the text that is kept.
  EXPECT_STREQ(fxe_input_text(doc, 1, "f"), "4.25");
  // The document never sets e or v, so their declared defaults are reported, the enum by name and
  // not by number.
  EXPECT_STREQ(fxe_input_text(doc, 1, "e"), "one");
  EXPECT_STREQ(fxe_input_text(doc, 1, "v"), "1 2 3");
  // With a null path the save goes to the name the document was loaded under.
  ASSERT_EQ(fxe_save_document(doc, nullptr), 1) << fxe_last_error();
  std::ifstream in(dir.path() + "/doc.qap");
  std::stringstream saved;
  saved << in.rdbuf();
  // Comparing the whole file shows that a save replaces just the three characters of the old value
  // and keeps the comment and the layout.
  std::string expected = kDocument;
  expected.replace(expected.find("2.5"), 3, "4.25");
  EXPECT_EQ(saved.str(), expected);
}

TEST_F(Authoring, InputsThatCannotChangeInPlaceSayWhy) {
  FxeDocument* doc = fromText(kDocument);
  ASSERT_NE(doc, nullptr) << fxe_last_error();
  const std::string at = dir.path() + "/doc.qap:";
  struct Case {
    int element;
    const char* property;
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {1, "label", "x",
       at +
           "4: probe 'p': property 'label': read at init only; the document must load again to change it"},
      {2, "f", "1", at + "8: probe 'q': property 'f': takes its value from a source"},
      {1, "time", "1", at + "4: probe 'p': 'time' is an output; only inputs can be set"},
      {1, "widht", "1", at + "4: probe 'p': no property 'widht'"},
      {1, "v", "1 2", at + "4: probe 'p': property 'v': '1 2' is not a vector (3 numbers)"},
      {1, "e", "three", at + "4: probe 'p': property 'e': 'three' is not one of zero, one, two"},
      {7, "f", "1", dir.path() + "/doc.qap: no element number 7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fxe_set_input_text(doc, c.element, c.property, c.text), 0) << c.property;
    EXPECT_EQ(fxe_last_error(), c.message);
  }
  // The refused calls included some on this same probe, whose f still has the value from the text.
  EXPECT_EQ(input<float>(1, 2), 2.5f);  // nothing changed
  EXPECT_EQ(fxe_input_text(doc, 1, "nothing"), nullptr);
  EXPECT_EQ(fxe_set_input_text(nullptr, 0, "f", "1"), 0);
}

TEST_F(Authoring, ChecksTextsAsALoadWouldWithoutRunningAnything) {
  // Clears the log so that the empty trace at the end speaks for these checks alone.
  log.reset();
  EXPECT_EQ(check(kDocument), "ok");
  std::string duplicate = kDocument;
  duplicate.replace(duplicate.find("name=\"q\""), 8, "name=\"p\"");
  EXPECT_EQ(check(duplicate), "doc.qap:8: probe 'p': the name 'p' is already used on line 4");
  std::string misplaced = kDocument;
  // 30 is the length of q's whole opening tag.
  misplaced.replace(misplaced.find("<effect type=\"probe\" name=\"q\">"), 30,
                    "<effect type=\"lensonly\" name=\"q\">");
  // The first 44 characters end just before the message names the enclosing element.
  EXPECT_EQ(check(misplaced).substr(0, 44), "doc.qap:8: lensonly 'q' cannot be placed in ");
  std::string wrongLink = kDocument;
  wrongLink.replace(wrongLink.find("p.fsum"), 6, "p.vout");
  EXPECT_EQ(
      check(wrongLink),
      "doc.qap:9: probe 'q': property 'f': source 'p.vout' is of type 'vector', the property of type 'float'");
  EXPECT_EQ(log.trace(), "");  // no effect was made
  EXPECT_EQ(fxe_check_document_text("doc.qap", nullptr, 0, plugins), 0);
}

TEST_F(Authoring, TakesOverASourceTextOfTheSameElementsOnly) {
  FxeDocument* doc = fromText(kDocument);
  ASSERT_NE(doc, nullptr) << fxe_last_error();
  std::string edited = kDocument;
  // A changed start time leaves the elements the same, so this text is accepted.
  edited.replace(edited.find("start=\"1\""), 9, "start=\"2\"");
  ASSERT_EQ(fxe_set_document_source(doc, edited.data(), edited.size()), 1) << fxe_last_error();
  EXPECT_EQ(fxe_document_source(doc, nullptr), edited);

  // The number of elements stays at three here; a different type at one place is enough for a
  // refusal.
  std::string other = kDocument;
  const std::string probe = "type=\"probe\" name=\"q\"";
  other.replace(other.find(probe), probe.size(), "type=\"listener\" name=\"q\"");
  EXPECT_EQ(fxe_set_document_source(doc, other.data(), other.size()), 0);
  EXPECT_EQ(fxe_last_error(),
            dir.path() + "/doc.qap: the text does not describe the loaded document's elements");
  const std::string broken = "<demo><effect type=\"probe\"";
  EXPECT_EQ(fxe_set_document_source(doc, broken.data(), broken.size()), 0);
  EXPECT_EQ(fxe_document_source(doc, nullptr), edited);  // unchanged by the refusals
}

TEST_F(Authoring, ElementsMoveInTime) {
  FxeDocument* doc = fromText(kDocument);
  ASSERT_NE(doc, nullptr) << fxe_last_error();
  // At 6 seconds p is past its end of 5, so it is not running when its times change.
  fxe_set_clock_time(doc, "main", 6.0);
  fxe_draw(doc);
  log.reset();
  ASSERT_EQ(fxe_set_element_timing(doc, 1, 5.5f, INFINITY), 1);
  fxe_draw(doc);
  // The new window opens at 5.5, so the next draw starts p and renders it at its own time, 6 - 5.5
  // = 0.5.
  EXPECT_EQ(log.trace({RECORDER_START, RECORDER_RENDER}, 1), "start 1, render 1 0.5");
  FxeElement e;
  ASSERT_EQ(fxe_element(doc, 1, &e), 1);
  EXPECT_EQ(e.start, 5.5f);
  EXPECT_TRUE(std::isinf(e.end));
  // An end equal to the start is refused, as are a start that is not a number and an unknown
  // element.
  EXPECT_EQ(fxe_set_element_timing(doc, 1, 3, 3), 0);
  EXPECT_EQ(fxe_set_element_timing(doc, 1, NAN, 3), 0);
  EXPECT_EQ(fxe_set_element_timing(doc, 9, 0, 1), 0);
}

TEST_F(Authoring, TheCatalogueListsTypesAndTheirProperties) {
  const int count = fxe_type_count(plugins);
  ASSERT_GT(count, 5);
  const int probe = fxe_find_type(plugins, "probe");
  ASSERT_GE(probe, 0);
  FxeTypeInfo t;
  ASSERT_EQ(fxe_type_info(plugins, probe, &t), 1);
  EXPECT_STREQ(t.name, "probe");
  EXPECT_STREQ(t.library, "recorder.so");
  EXPECT_STREQ(t.description, "Records its calls; one input of every type");
  EXPECT_STREQ(t.compatible, "all");
  EXPECT_EQ(t.context, 0);
  FxePropertyInfo p;
  // One index runs over the inputs first and then the outputs, so the first output sits at
  // t.inputs and t.inputs + t.outputs is the first index refused.
  ASSERT_EQ(fxe_type_property(plugins, probe, 0, &p), 1);
  EXPECT_STREQ(p.name, "fail");
  EXPECT_STREQ(p.section, "init");
  EXPECT_STREQ(p.type, "enum(false,true)");
  EXPECT_STREQ(p.defaultText, "false");
  ASSERT_EQ(fxe_type_property(plugins, probe, 8, &p), 1);
  EXPECT_STREQ(p.name, "q");
  // A property declared without a default gives null, which keeps it apart from one whose default
  // is the empty text.
  EXPECT_EQ(p.defaultText, nullptr);
  ASSERT_EQ(fxe_type_property(plugins, probe, t.inputs, &p), 1);  // the first output
  EXPECT_STREQ(p.name, "time");
  EXPECT_STREQ(p.section, "output");
  EXPECT_EQ(p.number, 0);
  EXPECT_EQ(fxe_type_property(plugins, probe, t.inputs + t.outputs, &p), 0);
  const int scope = fxe_find_type(plugins, "scope");
  ASSERT_EQ(fxe_type_info(plugins, scope, &t), 1);
  EXPECT_EQ(t.context, 1);
  EXPECT_STREQ(t.provides, "openglcontext");
  EXPECT_EQ(fxe_find_type(plugins, "nothing"), -1);
  EXPECT_EQ(fxe_type_info(plugins, count, &t), 0);
  EXPECT_EQ(fxe_type_count(nullptr), 0);
}

}  // namespace
}  // namespace enginetest
