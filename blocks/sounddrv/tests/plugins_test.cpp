// A diagram over two block plug-ins: the sound input block feeding the flow
// package's straight-line scaling, and the diagram file's plugin statement
// with its errors.
#include "soundfixture.h"

namespace {

// Diagrams written as text go through two steps here: ParseDiagramFile fills a DiagramFile, and
// BuildDiagram makes its blocks and connections in the fixture's diagram. The first test runs a
// capture file through the sound block and the scale block into a sink and compares the values
// with the bytes of the WAV file. The second test checks errors that parsing reports and errors
// that appear only while building.
TEST_F(SoundDrv, ABlockOfAFurtherPlugInTakesTheSoundBlocksPackets) {
  CaptureFile(SoundFixture("mono16.wav"));
  hostsim::DiagramFile f;
  std::string error;
  ASSERT_TRUE(hostsim::ParseDiagramFile("plugin flow flowblocks.so\n"
                                        "block in 5000 PKPACKETSIZE=64\n"
                                        "block scale 5012 plugin=flow PkScale1FactorV=2 PkScale1OffsV=1\n"
                                        "sink s\n"
                                        "connect in scale\n"
                                        "connect scale s\n",
                                        &f, &error))
      << error;
  ASSERT_TRUE(hostsim::BuildDiagram(f, *diagram_, &error)) << error;
  hostsim::RunResult r = diagram_->Run(4);
  EXPECT_TRUE(r.violations.empty());
  const hostsim::SinkResult& s = diagram_->Sinks()[0];
  // Four cycles of 64 values, the PKPACKETSIZE of the input block.
  ASSERT_EQ(s.valuesPerChannel, 256);
  std::vector<uint8_t> raw = FileBytes(SoundFixture("mono16.wav"));
  for (size_t k = 0; k < 256; ++k) {
    // The samples start at byte 44, low byte first; the cast to int16_t restores the sign. Bytes
    // 00 40 give 16384, which the input block turns into 2.5 and the scale block into 2 * 2.5 + 1
    // = 6.
    double sample = static_cast<int16_t>(raw[44 + 2 * k] | raw[45 + 2 * k] << 8);
    ASSERT_NEAR(s.values[0][k], 2.0 * (sample * 10.0 / 65536.0) + 1.0, 1e-5) << k;
  }
}

TEST_F(SoundDrv, PlugInStatementErrorsNameTheLine) {
  hostsim::DiagramFile f;
  std::string error;
  EXPECT_FALSE(hostsim::ParseDiagramFile("plugin flow\n", &f, &error));
  EXPECT_EQ(error, "line 1: plugin takes NAME FILE");
  EXPECT_FALSE(hostsim::ParseDiagramFile("plugin flow a.so\nplugin flow b.so\n", &f, &error));
  EXPECT_EQ(error, "line 2: the plug-in name flow is taken");
  // Parsing accepts an unknown plug-in name; only the build looks it up, and its message still
  // names the statement's line.
  ASSERT_TRUE(hostsim::ParseDiagramFile("block b 5012 plugin=nosuch\n", &f, &error));
  EXPECT_FALSE(hostsim::BuildDiagram(f, *diagram_, &error));
  EXPECT_EQ(error, "line 1: no plug-in nosuch");
  ASSERT_TRUE(hostsim::ParseDiagramFile("\nplugin x no-such-library.so\n", &f, &error));
  EXPECT_FALSE(hostsim::BuildDiagram(f, *diagram_, &error));
  EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
}

}  // namespace
