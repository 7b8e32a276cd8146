// The two faults in a document that end the player, run as a viewer runs it: the plug-ins and
// the engine only report them; the player ends with the described message and status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/scene/writer.h"
#include "player_process.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

TEST(PlayerFaults, AFormulaThatDoesNotParseEndsThePlayerWithStatus1) {
  const std::string data = playertest::FreshDirectory("formula-fault") + "/data";
  playertest::MakeDataDirectory(
      data, {{"demo.qap",
              "<demo>\n  <effect type=\"expression\" name=\"bad\">\n"
              "    <set property=\"expression\" value=\"sin(t\"/>\n  </effect>\n</demo>\n"}});
  const playertest::RunResult r =
      playertest::RunPlayer({"--headless", "--data", data, "--size", "32x24", "--frames", "3"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.out, EndsWith("parse error\n"));
  EXPECT_THAT(r.err, HasSubstr("demo.qap:2: expression 'bad': formula 'sin(t' does not parse\n"));
}

TEST(PlayerFaults, AnUnknownSceneChunkEndsThePlayerWithStatus1AfterItsMessage) {
  scenefile::ChunkWriter w;
  w.begin(0x4B4E554A);  // "JUNK"
  w.end();
  const std::vector<uint8_t> bytes = w.take();
  const std::string data = playertest::FreshDirectory("scene-fault") + "/data";
  playertest::MakeDataDirectory(
      data, {{"junk.scene", std::string(bytes.begin(), bytes.end())},
             {"demo.qap",
              "<demo>\n<context type=\"q3dscene\" name=\"stage\">\n"
              "<set property=\"scene\" value=\"junk.scene\"/>\n</context>\n</demo>\n"}});
  const playertest::RunResult r =
      playertest::RunPlayer({"--headless", "--data", data, "--size", "32x24", "--frames", "3"});
  EXPECT_EQ(r.status, 1) << r.err;
  // Without a display the message box's text goes to the standard error.
  EXPECT_THAT(r.err, HasSubstr("Error: Unknown CHUNK 'JUNK' found, aborting\n"));
}

}  // namespace
