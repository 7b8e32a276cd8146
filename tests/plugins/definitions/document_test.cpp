// The stored document of each plug-in as text: what qfxGetInfo hands out must
// be plain ASCII with CR LF line ends, end in a NUL, and read as a definition
// document.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin_documents.h"

namespace {

class definitions_StoredDocument : public ::testing::TestWithParam<const char*> {};

TEST_P(definitions_StoredDocument, IsPlainAsciiWithCrLfLineEnds) {
  const fxtest::PluginDocument& doc = fxtest::DocumentOfPlugin(GetParam());
  ASSERT_NE(doc.text, nullptr) << doc.error;
  EXPECT_EQ(fxtest::LineEndProblem(doc.text), "");
  // The reader refuses bytes outside printable ASCII, comments, declarations
  // and entity references, so a document it reads is plain text.
  EXPECT_EQ(doc.error, "");
  // The build converts the source's line ends; a document of one line would
  // pass the check above without showing that the conversion ran.
  EXPECT_NE(std::strstr(doc.text, "\r\n"), nullptr);
  EXPECT_EQ(std::strncmp(doc.text, "<defdoc>", 8), 0);
}

TEST_P(definitions_StoredDocument, ReadsAsADefinitionDocument) {
  const fxtest::PluginDocument& doc = fxtest::DocumentOfPlugin(GetParam());
  EXPECT_EQ(doc.error, "");
  EXPECT_FALSE(doc.catalogue.types.empty());
}

TEST_P(definitions_StoredDocument, WritesAttributesDoubleQuotedInTheListedOrder) {
  const fxtest::PluginDocument& doc = fxtest::DocumentOfPlugin(GetParam());
  ASSERT_NE(doc.text, nullptr) << doc.error;
  EXPECT_EQ(fxtest::AttributeLayoutProblem(doc.text), "");
}

INSTANTIATE_TEST_SUITE_P(Plugins, definitions_StoredDocument,
                         ::testing::Values("mainfx", "morefx", "extrafx"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
