// Noticing changes of the document file and the plug-in directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "apps/studio/change_watch.h"

namespace studio {
namespace {

class ChangeWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/studio-watch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string dir_;
};

TEST_F(ChangeWatchTest, AFileChangeIsReportedOnceAfterItSettled) {
  write("doc.qap", "<demo/>");
  ChangeWatch w([this] { return FileSignature(dir_ + "/doc.qap"); });
  EXPECT_FALSE(w.poll());
  write("doc.qap", "<demo></demo>");
  EXPECT_FALSE(w.poll());  // still being written, perhaps
  EXPECT_TRUE(w.poll());
  EXPECT_FALSE(w.poll());
  // Replaced by rename, as many editors save.
  write("new.qap", "<demo> </demo>");
  std::filesystem::rename(dir_ + "/new.qap", dir_ + "/doc.qap");
  w.poll();
  EXPECT_TRUE(w.poll());
  // Our own save: rebase, nothing reported.
  write("doc.qap", "<demo>saved</demo>");
  w.rebase();
  EXPECT_FALSE(w.poll());
  EXPECT_FALSE(w.poll());
  // Removed: a change too (the studio then reports the document missing).
  std::filesystem::remove(dir_ + "/doc.qap");
  w.poll();
  EXPECT_TRUE(w.poll());
}

TEST_F(ChangeWatchTest, PluginDirectoryChangesAreSharedObjectsOnly) {
  write("mainfx.so", "one");
  write("notes.txt", "x");
  ChangeWatch w([this] { return PluginSignature(dir_); });
  write("notes.txt", "changed");
  w.poll();
  EXPECT_FALSE(w.poll());
  write("mainfx.so", "rebuilt");
  w.poll();
  EXPECT_TRUE(w.poll());
  write("extrafx.so", "new");
  w.poll();
  EXPECT_TRUE(w.poll());
}

}  // namespace
}  // namespace studio
