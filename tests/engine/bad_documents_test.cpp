// Documents with mistakes: one clear message with the document and line,
// nothing loaded, nothing left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

using ::testing::HasSubstr;

// Loads documents that each hold one mistake and compares the error with the expected text, which
// names the document and the line. After the loads the recorder's log must be empty, which shows
// that the whole document is judged before any effect is created. Mistakes inside the root element
// come from a table; those of the root, the file or the arguments have a test of their own. Two
// more tests mark the borders: an empty demo that must load and run, and nesting too deep to
// accept.
class BadDocuments : public enginetest::EngineTest {};

TEST_F(BadDocuments, EachMistakeIsNamedWithItsLineAndNothingRuns) {
  struct Case {
    const char* body;     // placed inside <demo> ... </demo>, starting on line 2
    // Matched as the beginning of the error, so an entry may stop where the rest depends on the
    // system.
    const char* message;  // the whole message, the document's directory removed
  } cases[] = {
      // XML and elements
      {"<effect type=\"probe\">\n</demo>", "demo.qap:3: malformed XML: Start-end tags mismatch"},
      {"<efect type=\"probe\"/>", "demo.qap:2: unknown element 'efect'"},
      {"<effect type=\"probe\" strat=\"1\"/>", "demo.qap:2: effect: unknown attribute 'strat'"},
      {"<effect/>", "demo.qap:2: effect without a type"},
      {"<effect type=\"ovl\"/>", "demo.qap:2: unknown effect type 'ovl'"},
      {"<context type=\"probe\"/>",
       "demo.qap:2: 'probe' is an effect type; write <effect type=\"probe\">"},
      {"<effect type=\"scope\"/>",
       "demo.qap:2: 'scope' is a context type; write <context type=\"scope\">"},
      {"<effect type=\"probe\">\n<effect type=\"probe\"/>\n</effect>",
       "demo.qap:3: probe is an effect; only a context holds elements"},
      {"<set property=\"f\" value=\"1\"/>", "demo.qap:2: 'set' outside a context or effect"},
      {"hello", "demo.qap:2: unexpected text 'hello'"},
      // properties and values
      {"<effect type=\"probe\" name=\"p\">\n<set property=\"widht\" value=\"1\"/>\n</effect>",
       "demo.qap:3: probe 'p': no property 'widht'"},
      {"<effect type=\"probe\">\n<set property=\"fsum\" value=\"1\"/>\n</effect>",
       "demo.qap:3: probe: 'fsum' is an output; only inputs can be set"},
      {"<effect type=\"probe\">\n<set value=\"1\"/>\n</effect>",
       "demo.qap:3: probe: set without a property"},
      {"<effect type=\"probe\">\n<set property=\"v\" value=\"1 2\"/>\n</effect>",
       "demo.qap:3: probe: property 'v': '1 2' is not a vector (3 numbers)"},
      {"<effect type=\"probe\">\n<set property=\"e\" value=\"maybe\"/>\n</effect>",
       "demo.qap:3: probe: property 'e': 'maybe' is not one of zero, one, two"},
      {"<effect type=\"probe\">\n<set property=\"fail\">perhaps</set>\n</effect>",
       "demo.qap:3: probe: property 'fail': 'perhaps' is not one of false, true"},
      {"<effect type=\"probe\">\n<set property=\"f\" value=\"1,5\"/>\n</effect>",
       "demo.qap:3: probe: property 'f': '1,5' is not a number"},
      {"<effect type=\"probe\">\n<set property=\"i\" value=\"1.5\"/>\n</effect>",
       "demo.qap:3: probe: property 'i': '1.5' is not a whole number"},
      {"<effect type=\"probe\">\n<set property=\"geo\" value=\"cube\"/>\n</effect>",
       "demo.qap:3: probe: property 'geo': 'cube' is not nothing (a geom value can only be sourced)"},
      {"<effect type=\"probe\">\n<set property=\"f\" value=\"1\"/>\n<set property=\"f\" value=\"2\"/>\n</effect>",
       "demo.qap:4: probe: property 'f' is set twice"},
      {"<effect type=\"probe\">\n<set property=\"f\" value=\"1\">2</set>\n</effect>",
       "demo.qap:3: probe: property 'f': give one of a value attribute, a source attribute or text"},
      {"<effect type=\"probe\">\n<set property=\"s\"><b/></set>\n</effect>",
       "demo.qap:3: probe: property 's': unexpected element 'b' inside set"},
      // names and sources
      {"<effect type=\"probe\" name=\"a\"/>\n<effect type=\"listener\" name=\"a\"/>",
       "demo.qap:3: listener 'a': the name 'a' is already used on line 2"},
      {"<effect type=\"probe\" name=\"a.b\"/>",
       "demo.qap:2: probe 'a.b': a name must not contain '.' (sources are written name.output)"},
      {"<effect type=\"probe\" name=\"\"/>", "demo.qap:2: probe: empty name"},
      {"<effect type=\"probe\">\n<set property=\"f\" source=\"nobody.fsum\"/>\n</effect>",
       "demo.qap:3: probe: property 'f': source 'nobody.fsum': no element named 'nobody'"},
      {"<effect type=\"probe\" name=\"a\"/>\n<effect type=\"probe\">\n<set property=\"f\" source=\"a.sum\"/>\n</effect>",
       "demo.qap:4: probe: property 'f': source 'a.sum': probe has no output 'sum'"},
      {"<effect type=\"probe\" name=\"a\"/>\n<effect type=\"probe\">\n<set property=\"v\" source=\"a.fsum\"/>\n</effect>",
       "demo.qap:4: probe: property 'v': source 'a.fsum' is of type 'float', the property of type 'vector'"},
      {"<effect type=\"probe\" name=\"a\"/>\n<effect type=\"probe\">\n<set property=\"e\" source=\"a.other\"/>\n</effect>",
       "demo.qap:4: probe: property 'e': source 'a.other' is of type 'enum(one,two)', the property of type "
       "'enum(zero,one,two)'"},
      {"<effect type=\"probe\">\n<set property=\"f\" source=\"fsum\"/>\n</effect>",
       "demo.qap:3: probe: property 'f': source 'fsum' is not written as element.output"},
      {"<effect type=\"probe\" name=\"a\">\n<set property=\"f\" source=\"a.fsum\" value=\"1\"/>\n</effect>",
       "demo.qap:3: probe 'a': property 'f': give one of a value attribute, a source attribute or text"},
      // placement
      {"<effect type=\"lensonly\"/>",
       "demo.qap:2: lensonly cannot be placed at the top level of the document; its type is compatible with "
       "'lenscontext'"},
      {"<context type=\"scope\" name=\"s\">\n<effect type=\"toplevel\"/>\n</context>",
       "demo.qap:3: toplevel cannot be placed in scope 's' (it provides 'openglcontext'); its type is "
       "compatible with 'document'"},
      {"<context type=\"scope\">\n<context type=\"scope\"/>\n</context>",
       "demo.qap:3: scope cannot be placed in scope (it provides 'openglcontext'); its type is compatible "
       "with 'document'"},
      {"<context type=\"bare\">\n<effect type=\"legacy\"/>\n</context>",
       "demo.qap:3: legacy cannot be placed in bare (it provides no context); its type is compatible with 'GL'"},
      {"<effect type=\"legacy\"/>",
       "demo.qap:2: legacy cannot be placed at the top level of the document; its type is compatible with 'GL'"},
      // clocks and times
      {"<effect type=\"probe\" clock=\"beat\"/>", "demo.qap:2: probe: unknown clock 'beat'"},
      {"<clock name=\"beat\"/>\n<clock name=\"beat\" tempo=\"2\"/>",
       "demo.qap:3: clock 'beat' is declared twice"},
      {"<clock tempo=\"2\"/>", "demo.qap:2: clock without a name"},
      {"<clock name=\"beat\" tempo=\"fast\"/>",
       "demo.qap:2: clock 'beat': tempo 'fast' is not a number"},
      {"<context type=\"scope\">\n<clock name=\"beat\"/>\n</context>",
       "demo.qap:3: a clock belongs at the top level of the document"},
      {"<effect type=\"probe\" start=\"soon\"/>",
       "demo.qap:2: probe: start 'soon' is not a number"},
      {"<effect type=\"probe\" start=\"3\" end=\"2\"/>",
       "demo.qap:2: probe: end 2 is not after its start"},
      // files the document names
      {"<effect type=\"probe\">\n<set property=\"res\" value=\"/nonexistent/blob.bin\"/>\n</effect>",
       "demo.qap:3: probe: property 'res': cannot read '/nonexistent/blob.bin': "},
  };
  for (const Case& c : cases) {
    // Without this, a call logged for one case would also fail the cases after it.
    log.reset();
    const std::string message = loadError(std::string("<demo>\n") + c.body + "\n</demo>\n");
    // The entry for the unreadable file ends after a colon, where the reason for the failed read
    // follows. The body is printed on a failure because the cases share this one line.
    EXPECT_THAT(message, ::testing::StartsWith(c.message)) << c.body;
    // The log records creations too, so an empty trace means more than that no init ran. It holds
    // even where valid elements stand before the faulty one, as with the sources that name the
    // wrong output.
    EXPECT_EQ(log.trace(), "") << c.body;  // no effect was even created
  }
}

TEST_F(BadDocuments, DocumentsThatAreNotDemosOrNotThere) {
  EXPECT_EQ(loadError(""), "demo.qap:1: malformed XML: No document element found");
  EXPECT_EQ(loadError("<defdoc/>"), "demo.qap:1: the root element is 'defdoc', not 'demo'");
  EXPECT_EQ(loadError("<demo version=\"2\"/>"),
            "demo.qap:1: unknown attribute 'version' of 'demo'");
  // The demo's length: seconds above 0.
  for (const char* length : {"0", "-3", "soon", "nan", "1e99", ""})
    EXPECT_EQ(
        loadError(std::string("<demo length=\"") + length + "\"/>"),
        std::string("demo.qap:1: demo: length '") + length + "' is not a number of seconds above 0")
        << length;
  // Both lengths would be valid alone; the repetition is the mistake.
  EXPECT_EQ(loadError("<demo length=\"3\" length=\"4\"/>"),
            "demo.qap:1: demo: attribute 'length' is given twice");
  // This path is given to the loader directly, so the message starts with the full path and not
  // with the bare document name.
  const std::string missing = dir.path() + "/missing.qap";
  EXPECT_EQ(fxe_load_document(missing.c_str(), plugins), nullptr);
  // Only the beginning is compared, since the reason after the last colon comes from the failed
  // read.
  EXPECT_THAT(fxe_last_error(), ::testing::StartsWith(missing + ": cannot read: "));
  // A missing argument gives null like any other failed load, so a caller has one result to test.
  EXPECT_EQ(fxe_load_document(nullptr, plugins), nullptr);
  EXPECT_EQ(fxe_load_document(missing.c_str(), nullptr), nullptr);
  // One look at the end covers all the loads of this test, because the log was not cleared in
  // between.
  EXPECT_EQ(log.trace(), "");
}

TEST_F(BadDocuments, CommentsAndDeclarationsAreFineAndAnEmptyDemoLoads) {
  // The declaration and the first comment stand before the root and the second comment inside it,
  // so both places are covered.
  FxeDocument* doc =
      load("<?xml version=\"1.0\"?>\n<!-- intro -->\n<demo>\n<!-- nothing yet -->\n</demo>\n");
  ASSERT_NE(doc, nullptr);
  // Drawing and advancing must work with no elements to visit.
  fxe_draw(doc);
  fxe_advance(doc, 1.0f);
  // The document declares no clock, so main exists by itself. It starts at 0 and runs at the plain
  // rate: advancing by 1 second gives 1.
  EXPECT_FLOAT_EQ(fxe_clock_time(doc, "main"), 1.0f);
}

// A reader that calls itself for each level uses stack for each level, so the depth needs a limit
// that is checked on the way down. The text is well formed, which leaves the depth as the reason
// to refuse it.
TEST_F(BadDocuments, DeepNestingIsRefusedNotOverflowed) {
  std::string xml = "<demo><context type=\"bare\">";
  // With the outer context this makes 5001 levels, far above the limit of 256.
  for (int i = 0; i < 5000; ++i) xml += "<context type=\"bare\">";
  for (int i = 0; i < 5000; ++i) xml += "</context>";
  xml += "</context></demo>";
  // Looks for the sentence alone, so the test does not depend on which element the message names.
  EXPECT_THAT(loadError(xml), HasSubstr("elements nested more than 256 deep"));
}

}  // namespace
