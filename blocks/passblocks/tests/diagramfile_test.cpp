// The diagram text format: what it reads, and the line it names when it
// cannot.
#include "passfixture.h"

namespace {

// A diagram text goes through two stages, and the tests follow them. ParseDiagramFile turns the
// statements into nodes and connections in the order of the text and needs no plug-in.
// BuildDiagram then creates the blocks through the loaded plug-in, so a bad type or parameter
// value shows up only there. Both name the offending line in their error text.
TEST(DiagramFile, StatementsBecomeNodesAndConnections) {
  hostsim::DiagramFile f;
  std::string error;
  ASSERT_TRUE(hostsim::ParseDiagramFile("# two blocks\n"
                                        "cycles 7\n"
                                        "source gen channels=3 values=16 rate=50 wave=sine amplitude=2\n"
                                        "block b1 5000 title=\"Mein Block\" PkGain=0.5  # halves\n"
                                        "sink out\r\n"
                                        "connect gen b1.0\n"
                                        "connect b1 out\n",
                                        &f, &error))
      << error;
  EXPECT_EQ(f.cycles, 7);
  ASSERT_EQ(f.nodes.size(), 3u);
  EXPECT_EQ(f.nodes[0].source.channels, 3);
  EXPECT_EQ(f.nodes[0].source.values, 16);
  EXPECT_EQ(f.nodes[0].source.rate, 50.0);
  EXPECT_EQ(f.nodes[0].source.wave, hostsim::Wave::Sine);
  EXPECT_EQ(f.nodes[1].type, 5000);
  EXPECT_EQ(f.nodes[1].title, "Mein Block");
  ASSERT_EQ(f.nodes[1].parameters.size(), 1u);
  // Parameter values stay text at this stage, and the comment after the value is cut off.
  EXPECT_EQ(f.nodes[1].parameters[0].second, "0.5");
  ASSERT_EQ(f.connections.size(), 2u);
  EXPECT_EQ(f.connections[0].to, "b1");
  EXPECT_EQ(f.connections[0].in, 0);
}

TEST(DiagramFile, ErrorsNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"cycles -1", "line 1: cycles takes one number from 0"},
      {"\nblock b", "line 2: block takes NAME TYPE"},
      {"sink a\nsink a", "line 2: the name a is taken"},
      {"source s channels=2 values=0", "line 1: source option values=0 is not known or out of range"},
      {"source s channels=1024 values=32768", "line 1: a source packet of more than 16777216 values"},
      {"block b 5000 title=\"open", "line 1: a text in quotes does not end"},
      {"connect a.x b", "line 1: connect takes FROM[.OUTPUT] TO[.INPUT]"},
      {"wire a b", "line 1: unknown statement wire"},
      {"sink s x=1", "line 1: a sink takes no options"},
  };
  for (const auto& [text, expected] : cases) {
    hostsim::DiagramFile f;
    std::string error;
    EXPECT_FALSE(hostsim::ParseDiagramFile(text, &f, &error)) << text;
    EXPECT_EQ(error, expected) << text;
  }
}

TEST_F(PassDiagram, BuildingADiagramReportsWhatThePlugInRefuses) {
  hostsim::DiagramFile f;
  ASSERT_TRUE(hostsim::ParseDiagramFile("block b 5000 PkGain=zwei\n", &f, &error_));
  EXPECT_FALSE(hostsim::BuildDiagram(f, *diagram_, &error_));
  EXPECT_EQ(error_, "line 1: \"zwei\" is not a value of parameter PkGain, which takes any number");
  // A new diagram for each build keeps anything a refused build has added out of the next one.
  hostsim::Diagram other(*plugin_);
  // Parsing into the same f replaces its contents. Had the first block stayed, its gain "zwei"
  // would fail before type 5001 is reached.
  ASSERT_TRUE(hostsim::ParseDiagramFile("block b 5001\n", &f, &error_));
  EXPECT_FALSE(hostsim::BuildDiagram(f, other, &error_));
  EXPECT_EQ(error_, "line 1: the plug-in gives no block of type 5001");
  hostsim::Diagram third(*plugin_);
  ASSERT_TRUE(hostsim::ParseDiagramFile("sink s\nconnect s t\n", &f, &error_));
  EXPECT_FALSE(hostsim::BuildDiagram(f, third, &error_));
  EXPECT_EQ(error_, "line 2: no node t");
}

}  // namespace
