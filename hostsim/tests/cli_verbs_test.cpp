// Every verb of the command-line host as a user meets it, run from a folder
// whose name has spaces and characters beyond ASCII: per command line the
// exit code and one line of the report. The block packages and drivers of
// the other architecture are not built here; their rows are left out.
#include "clirun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using clirun::Bin;
using clirun::Folder;
using clirun::Result;

constexpr int kBits = sizeof(void*) == 4 ? 32 : 64;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Samples(const std::string& name) {
  return clirun::Absolute(hostsim::testdirs::BinDir() + "/../samples/" + name);
}

// The thermocouple block's answer outside its ranges is NoValue: values
// 1 and 3 of its one packet are gaps.
constexpr char kGapsDiagram[] = "cycles 1\nsource s channels=1 values=4 wave=levels levels=nan,0.001,-inf,1e-45\n"
                                "block k 5011\nsink out\nconnect s k\nconnect k out\n";

struct Row {
  const char* what;
  int bits;  // 0: both builds, else the build the plug-ins exist in
  std::vector<std::string> args;
  int code;
  std::string line;  // a part of standard output and standard error together
};

void RunRows(const Folder& f, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    if (row.bits != 0 && row.bits != kBits) continue;
    SCOPED_TRACE(row.what);
    Result r = f.Host(row.args);
    EXPECT_EQ(r.code, row.code) << r.out << r.err;
    EXPECT_TRUE(Has(r.out + r.err, row.line)) << r.out << r.err;
  }
}

// A listening socket on a free port of the network blocks' range, held for
// as long as it lives: a server block on the same port cannot listen.
class HeldPort {
 public:
  HeldPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    for (int offset = 700 + getpid() % 300; fd_ >= 0 && offset < 1024; ++offset) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(1025 + offset));
      a.sin_addr.s_addr = htonl(INADDR_ANY);
      if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 1) == 0) {
        offset_ = offset;
        return;
      }
    }
  }
  ~HeldPort() {
    if (fd_ >= 0) close(fd_);
  }
  int offset() const { return offset_; }

 private:
  int fd_ = -1;
  int offset_ = -1;
};

TEST(HostCliVerbs, EachVerbTellsInItsExitCodeAndInWordsWhetherItWorked) {
  Folder f;
  const std::string mini = Bin("miniplugin.so");
  const std::string pass = Bin("passblocks.so");
  const std::string flow = Bin("flowblocks.so");
  const std::string sound = Bin("sounddrv.so");
  const std::string hbm = Bin("hbmdrv.so");
  const std::string rt = Bin("rtservices.so");
  const std::string dap = Bin("dapdrv.so");
  const std::string edas = Bin("edasdrv.so");
  const std::string mec = Bin("mec1000drv.so");
  const std::string data = f.Write("Messung 1.min", "x");
  const std::string open = f.Write("open pin.diagram", "source gen channels=1 values=8\nblock a 5000\nconnect gen a\n");
  const std::string none = f.Write("no cycle.diagram", "cycles 0\nsource gen\nblock a 5000\nsink out\n"
                                                       "connect gen a\nconnect a out\n");
  const std::string quiet = f.Write("never.diagram",
                                    "cycles 20\nblock reader 5001 PkRepeatM=3 PkPckSz=256 PkXCh=2 PkXRate=500\n"
                                    "edit reader\nblock trigger 5002 PkThreshold=1000000 PkPreTrigRange=64\n"
                                    "sink out\nconnect reader trigger\nconnect trigger out\n");
  const std::string rate = f.Write("44100.diagram",
                                   "cycles 4\nblock in 5000 PKRESOLUTION=16 PKNROFCHANNELS=2 PKFREQUENCE=44100 "
                                   "PKPACKETSIZE=64\nsink out\nconnect in out\n");
  const std::string dapOpen = f.Write("dap open.diagram", "cycles 2\nblock adc 5002 DAPChanList=0-3\n");
  const std::string edasNoUnit = f.Write("edas.diagram", "cycles 2\nblock ai 5004\nsink out\nconnect ai out\n");
  HeldPort held;
  ASSERT_GE(held.offset(), 0);
  const std::string server = f.Write("server.diagram", "cycles 2\nsource src channels=1 values=16\n"
                                                       "block srv 5005\nedit srv\nconnect src srv\n");
  const std::string serverDialog = f.Write("server.dialog", "dialog 10103\nset 1000 " +
                                                                std::to_string(held.offset()) + "\nok\n");
  const std::string csv = Samples("rpc3/sample.csv");
  const std::string triggerDialog = Samples("trigger.dialog");
  const std::string tone = Samples("sound/tone.wav");
  const std::string bad = "\xe6\x97\xa5\xe6\x9c\xac.min";  // two CJK characters: outside Windows-1252
  const std::string xls = Bin("xlsfilter.so");
  const std::string rpc3 = Bin("rpc3filter.so");
  // The driver refuses a list beyond its channels and keeps "0", a
  // beginning of the list asked for.
  const std::string dapList = f.Write("dap 0-32.diagram", "cycles 2\nblock adc 5002 DAPChanList=0-32 DAPClockRate=5000\n"
                                                          "sink out\nconnect adc out\n");
  // The channel distributor in control mode: the first control packet
  // names one channel, the second two, so the extracted packets change
  // their channel count.
  const std::string split = f.Write("split.diagram", "cycles 3\nsource data channels=3 values=4\n"
                                                     "source ctl channels=1 sizes=1,2 wave=levels levels=1,2,3\n"
                                                     "block split 5003\nedit split\nsink out\n"
                                                     "connect data split\nconnect ctl split.1\nconnect split.1 out\n");
  const std::string splitDialog = f.Write("split.dialog", "dialog 112\nclick 1401\nok\n");
  const std::string noType = f.Write("no type.diagram", "block b 4999\n");
  const std::string gaps = f.Write("gaps.diagram", kGapsDiagram);
  // A 600 Hz low-pass is above half the host's default rate of 1000 Hz.
  const std::string fast = f.Write("10 kHz.diagram", "rate 10000\ncycles 2\nsource g channels=1 values=256 rate=10000 "
                                                     "wave=sine frequency=50\nblock f 5004 PkFltrFrequency=600\n"
                                                     "sink o\nconnect g f\nconnect f o\n");
  // The two-point scaling makes a packet each cycle, the shift register
  // that advances by one value takes one every 256th: the packets between
  // wait in the blocks' output slots, not on the connections.
  const std::string queue = f.Write("queue.diagram", "cycles 300\nsource gen channels=4 values=256 wave=sine "
                                                     "frequency=7 amplitude=5\nblock two 5013\n"
                                                     "block shift 5015 PkPckSz=300\nblock trig 5002 PkThreshold=1000\n"
                                                     "sink out\nconnect gen two\nconnect two shift\n"
                                                     "connect shift trig\nconnect trig out\n");
  const std::string paused = f.Write("pause.diagram", "cycles 2\nsource gen channels=1 values=8\nblock a 5000\nsink out\n"
                                                      "connect gen a\nconnect a out\npause 1\n");

  const std::vector<Row> rows = {
      // Help and usage.
      {"help lists acquire", 0, {"--help"}, 0, "hostsim [options] acquire <plugin.so> [--config file]"},
      {"help lists isa", 0, {"--help"}, 0, "hostsim [options] isa <plugin.so> [--seconds S] [--out DIR]"},
      {"help lists command", 0, {"--help"}, 0, "hostsim [options] command <plugin.so> <command> [arguments...]"},
      {"command's help names --set-var", 0, {"command", "--help"}, 0, "  --set-var "},
      {"help lists timer", 0, {"-h"}, 0, "hostsim [options] timer <plugin.so> [--type 3|4] [--rate HZ] [--seconds S]"},
      {"import help", 0, {"import", "--help"}, 0, "  --csv a file: writes what was stored"},
      {"acquire help", 0, {"--help", "acquire"}, 0, "  --cycles a number from 0: measurement cycles (default 5)"},
      {"isa help", 0, {"isa", "--help"}, 0, "  --out a folder: where the recording is written"},
      {"unknown verb", 0, {"convert", mini, data}, 1, "unknown command convert"},
      {"no verb", 0, {}, 1, "usage: hostsim [options] info <plugin.so>"},
      {"info without plug-in", 0, {"info"}, 1, "info needs a plug-in"},
      {"option of another verb", 0, {"info", mini, "--cycles", "1"}, 1, "--cycles is not an option of info"},
      {"import without file", 0, {"import", mini}, 1, "wrong number of arguments for import"},
      {"bad --rows", 0, {"import", mini, data, "--rows", "x"}, 1, "--rows takes a number"},
      {"get without name", 0, {"get", mini}, 1, "wrong number of arguments for get"},
      {"set without value", 0, {"set", mini, "MiniLong"}, 1, "wrong number of arguments for set"},
      {"diagram without file", 0, {"diagram", pass}, 1, "wrong number of arguments for diagram"},
      {"acquire misspelt option", 0, {"acquire", hbm, "--cycle", "3"}, 1, "unknown option --cycle"},
      {"acquire bad mode", 0, {"acquire", hbm, "--mode", "fast"}, 1, "--mode takes block or single"},
      {"command without name", 0, {"command", hbm}, 1, "wrong number of arguments for command"},
      {"timer bad rate", 0, {"timer", rt, "--rate", "0"}, 1, "--rate takes a positive number"},
      {"isa without seconds", 0, {"isa", mec, "--seconds"}, 1, "--seconds takes a positive number"},
      // --set-var.
      {"set-var typo", 0, {"--set-var", "NameInDBASX=1", "info", mini}, 0,
       "warning: the plug-in has no variable NameInDBASX and the host knows none of that name: it became a host "
       "variable"},
      {"set-var host variable", 0, {"info", mini, "--set-var", "DataDrvUser=/tmp/"}, 0,
       "host variable DataDrvUser = /tmp/"},
      {"set-var refused row", 0, {"--set-var", "MiniText[4,0]=vier", "info", mini}, 1,
       "--set-var MiniText[4,0]=vier: the plug-in refused the value"},
      {"set-var indexed host variable", 0, {"--set-var", "Pruefer[1,1]=Anna", "get", mini, "MiniLong"}, 1,
       "--set-var Pruefer[1,1]=Anna: the plug-in has no variable Pruefer"},
      // Filters: file names.
      {"import", 0, {"import", mini, data}, 2, "error [miniplugin 2/1]"},
      {"import of a name outside the code page", 0, {"import", mini, f.File(bad)}, 3,
       "the file name has characters a Windows plug-in cannot receive"},
      {"export of a name outside the code page", 0, {"export", mini, bad}, 3,
       "the file name has characters a Windows plug-in cannot receive"},
      {"get", 0, {"get", mini, "MiniLong"}, 0, "MiniLong = "},
      // Diagrams.
      {"diagram", 0, {"diagram", pass, Samples("pass.diagram")}, 0, "sink out: 4 packets, 2 channels"},
      {"diagram with an open pin", 0, {"diagram", pass, open}, 2, "not done: block a: InitSim unconnected (2)"},
      {"diagram of no cycle", 0, {"diagram", pass, none}, 2, "not done: no cycle ran"},
      {"diagram options after the verb", 0, {"diagram", pass, Samples("pass.diagram"), "--verbose", "--rows", "1"}, 0,
       "packets: "},
      {"trigger that never fires", 64,
       {"diagram", flow, quiet, "--from-csv", csv, "--dialog-script", triggerDialog}, 0, "sink out: no packets"},
      {"host message of the channel writer", 64,
       {"diagram", flow, Samples("trigger.diagram"), "--from-csv", csv, "--dialog-script", triggerDialog}, 0,
       "info [host 0/1] the host works out the channel's characteristic values"},
      {"server that cannot listen", 64, {"diagram", flow, server, "--dialog-script", serverDialog}, 2,
       "not done: a server block could not listen on port " + std::to_string(1025 + held.offset()) +
           ": the port is in use"},
      {"sound without a device", 64, {"diagram", sound, Samples("sound.diagram")}, 2,
       "not done: nothing ran: every block answered no data in every cycle"},
      {"sound device refuses the format", 64, {"diagram", sound, rate, "--sound-in", tone}, 2,
       "block in: InitSim refused (512)"},
      {"DAP diagram with an open pin", 32, {"diagram", dap, dapOpen}, 2,
       "not done: the global Starten refused the diagram (0)"},
      {"EDAS block without a unit", 32, {"diagram", edas, edasNoUnit}, 2, "ist nicht angemeldet"},
      // Drivers.
      {"acquire", 64, {"--verbose", "acquire", hbm, "--cycles", "1"}, 0, "channel 1 [V]: 100\n"},
      {"acquire of no cycle", 64, {"acquire", hbm, "--cycles", "0"}, 2, "nothing measured: --cycles 0 runs no cycle"},
      {"acquire refused", 64, {"acquire", hbm, "--mode", "single", "--rate", "100"}, 2,
       "error: Please Reduce Single Value Sampling Rate"},
      {"command", 64, {"command", hbm, "SetHBMDebugLevel", "2"}, 0, "command SetHBMDebugLevel ran\n"},
      {"unknown command", 64, {"command", hbm, "NoSuch"}, 1, "no command NoSuch"},
      {"command with a word for a number", 64, {"command", hbm, "SetHBMDebugLevel", "zwei"}, 1,
       "argument 1 is not a number: zwei"},
      {"isa into a folder outside the code page", 32, {"isa", mec, "--out", bad}, 3,
       "the file name has characters a Windows plug-in cannot receive"},
      {"isa", 32, {"isa", mec, "--seconds", "1", "--out", f.path()}, 0, "words, 0 differ from the board"},
      {"isa on 64 bits", 64, {"isa", "mec1000drv.so"}, 3, "the ISA board drivers are 32-bit deliverables"},
      // A text parameter the block refuses is refused, though it keeps a
      // beginning of it.
      {"text parameter the driver refuses", 32, {"diagram", dap, dapList}, 2,
       "not done: the diagram was not run: line 2: block adc refuses DAPChanList=0-32 (it keeps 0;"},
      // A command's result and what it set; a failure it reports in its
      // status is no success.
      {"command that reports a failure", 32, {"command", xls, "ExcelReadConfig", "/x/nothere.stp", "0"}, 2,
       "not done: the command reported EXCELStat "},
      {"command of a file that is not there", 32, {"command", xls, "ExcelImport", "/no/such.xls", "Tabelle1", "0", ""},
       2, "not done: the command reported EXCELStat "},
      {"command prints what it set", 64, {"command", hbm, "SetHBMDebugLevel", "2"}, 0, "  no variable changed\n"},
      {"command takes --set-var", 64, {"--set-var", "DataDrvUser=/tmp/", "command", hbm, "SetHBMDebugLevel", "2"}, 0,
       "host variable DataDrvUser = /tmp/\n"},
      // Packets a sink cannot take are no success.
      {"sink that drops packets", 64, {"diagram", flow, split, "--dialog-script", splitDialog}, 2,
       "not done: sink out did not take 1 packet (packet 2 does not fit: 8 values, 2 channels after packets of 1)"},
      // set refuses what the accessor's range refuses.
      {"set beyond the range", 0, {"set", mini, "MiniDouble", "200"}, 1,
       "set MiniDouble 200: MiniDouble takes 0 to 100"},
      {"set-var beyond the range", 0, {"--set-var", "MiniDouble=-1", "get", mini, "MiniDouble"}, 1,
       "--set-var MiniDouble=-1: MiniDouble takes 0 to 100"},
      {"set of a channel number below the range", 32, {"set", rpc3, "RPC3ChannelNo", "-5"}, 1,
       "set RPC3ChannelNo -5: RPC3ChannelNo takes "},
      {"set lives for one run", 0, {"set", "--help"}, 0, "The value lives for this run only"},
      // One rule for the exit codes.
      {"set of a word for a number", 0, {"set", mini, "MiniLong", "abc"}, 1,
       "set MiniLong abc: the plug-in refused the value"},
      {"block type the plug-in does not give", 0, {"diagram", pass, noType}, 2,
       "not done: the diagram was not run: line 1: the plug-in gives no block of type 4999"},
      {"info of a driver that reports an error", 32, {"info", edas}, 2, "not done: "},
      {"timer that ticks too slowly", 64, {"timer", rt, "--rate", "0.5", "--seconds", "0.5"}, 2,
       "not done: no tick in 0.5 s: at 1 Hz the first tick is due after 1 s"},
      // Raw codes are named.
      {"a block's Simulation result", 0, {"diagram", pass, Samples("pass.diagram")}, 0, "Simulation ok (1) x4"},
      {"the DAP driver's global start", 32, {"diagram", dap, Samples("dapacq.diagram")}, 0, "Starten started (1)"},
      // NoValue of a packet is named so.
      {"NoValue in a sink", 64, {"diagram", flow, gaps}, 0, "first NoValue 39.2127151 NoValue 19.9659519\n"},
      // The host's rate from the diagram.
      {"a rate statement", 64, {"diagram", Bin("sigblocks.so"), fast}, 0, "sink o: 2 packets"},
      {"a rate of no Hz", 0, {"diagram", pass, f.Write("rate 0.diagram", "rate 0\n")}, 3,
       "line 1: rate takes a number of Hz above 0"},
      // A block's output waits for its connection.
      {"a chain that takes less than its start makes", 64, {"diagram", flow, queue}, 0,
       "packets: 308 allocated, 303 given back, 5 waiting in the host at the end"},
      // A pause reaches the plug-in's global Pause and every block's.
      {"pause", 0, {"diagram", pass, paused}, 0, "Stoppen ok (1), Pause ok (1) x2\nblock a: "},
      // A layout holds the diagram's own blocks only: one of a further
      // plug-in is not saved for a load to refuse.
      {"save-layout of a further plug-in's block", 64,
       {"diagram", sound, Samples("sound.diagram"), "--save-layout", f.File("sound.layout")}, 3,
       "block half is of a further plug-in, and a layout holds blocks of the diagram's own plug-in only"},
      {"a dialog the plug-in ends with its own answer", 64, {"diagram", Bin("sigblocks.so"), Samples("signal.diagram")}, 0,
       "the dialog \"Fenster\" was confirmed with Enter and ended with the plug-in's own answer 0 (neither IDOK nor "
       "IDCANCEL): no dialog script\n"},
      {"a repeated host message said once", 64,
       {"diagram", flow, Samples("trigger.diagram"), "--from-csv", csv, "--dialog-script", triggerDialog}, 0,
       "info [host 0/1] the host works out the channel's characteristic values ("},
  };
  RunRows(f, rows);
}

// info of a library without an information callback: what it offers
// through its own exports; a refused parameter value names what the
// parameter takes. info of a filter: each variable's value and range; get
// and set take no indices of a single value.
TEST(HostCliVerbs, InfoShowsWhatALibraryOffersThroughItsOwnExports) {
  Folder f;
  const std::string mini = Bin("miniplugin.so");
  const std::string pass = Bin("passblocks.so");
  const std::string flow = Bin("flowblocks.so");
  const std::string sig = Bin("sigblocks.so");
  const std::string rt = Bin("rtservices.so");
  const std::string dap = Bin("dapdrv.so");
  const std::string edas = Bin("edasdrv.so");
  const std::string words = f.Write("words.diagram", "block s 5012 PkScaleDimV=kN\n");
  const std::string choice = f.Write("choice.diagram", "block s 5012 PkScaleDimV=56\n");
  const std::string marks = f.Write("marks.diagram", "block p 5000 PkMarks=65\n");
  const std::vector<Row> rows = {
      {"block package", 0, {"info", pass}, 0, "  5000 \"Durchreicher\" (Pass): inputs E; outputs A\n"
                                               "    PkGain: number, default 1, takes any number\n"
                                               "    PkActive: yes/no, default 1, takes 0 (no) or 1 (yes)\n"},
      {"a text parameter", 0, {"info", pass}, 0, "    PkLabel: text, default \"\", takes a text of up to 255 characters\n"},
      {"a range of integers", 0, {"info", pass}, 0, "    PkMarks: integer, default 0, takes 0 to 64\n"},
      {"one type", 64, {"info", flow, "--type", "5012"}, 0,
       "  5012 \"Geraden Skal\" (Geraden Skal): inputs E; outputs A\n"
       "    PkScale1FactorV: number, default 1, takes any number\n"
       "    PkScale1OffsV: number, default 0, takes any number\n"
       "    PkScaleDimV: integer, default 1, takes 1 to 55\n"},
      {"only the one type", 64, {"info", flow, "--type", "5012"}, 0, "block types  13\n  5012 "},
      {"no such type", 64, {"info", flow, "--type", "4999"}, 1, "has no block type 4999"},
      {"integers without a top", 64, {"info", flow, "--type", "5000"}, 0, "    PkNPck: integer, default 1, takes 1 and above\n"},
      {"numbers above a limit", 64, {"info", flow, "--type", "5001"}, 0,
       "    PkPckSz: integer, default 256, takes 1 to 16777216\n    PkXCh: integer, default 1, takes 1 or 2\n"
       "    PkXRate: number, default 1000, takes above 0\n"},
      {"values apart", 64, {"info", sig, "--type", "5004"}, 0, "    PkFltrOrder: integer, default 2, takes 2, 4, 6, 8 or 10\n"},
      {"a number kept in single precision", 64, {"info", sig, "--type", "5003"}, 0,
       "    PkFFTScalVal: number, default 1000, takes any number\n"},
      {"sound blocks' channel count", 64, {"info", Bin("sounddrv.so"), "--type", "5000"}, 0,
       "  5000 \"Analog Ein\" (Analog Ein): inputs none; outputs O\n"},
      {"sound blocks take mono or stereo", 64, {"info", Bin("sounddrv.so"), "--type", "5000"}, 0,
       "    PKNROFCHANNELS: integer, default 1, takes 1 or 2\n"},
      {"runtime services", 64, {"info", rt}, 0, "  online loop: fStartVorlanOnlineLoopWithTimer fStopVorlanOnlineLoopWithTimer\n"},
      {"runtime services' versions", 64, {"info", rt}, 0, "  FileVersion: 17.0.0.6657\n  ProductVersion: 17.0.0f6657\n"},
      {"runtime services' interface version", 64, {"info", rt}, 0, "system: 20060928 20060928 \n"},
      {"no types of the runtime services", 64, {"info", rt, "--type", "5000"}, 1, "has no block type 5000"},
      {"single-entry driver", 32, {"info", Bin("mec1000drv.so")}, 0,
       "interface    single-entry driver: Treiber014(function code, record), codes 0 to 14\n"},
      {"single-entry driver's codes", 32, {"info", Bin("dt282xdrv.so")}, 0,
       "codes        0 open, 1 hardware, 2 input set-up, 3 output set-up, 4 (none), 5 channel query, 6 start"},
      {"single-entry driver's cycle", 32, {"info", Bin("dt282xdrv.so")}, 0, "also         IntZyklusHolen005: "},
      {"driver with information callback and blocks", 32, {"info", dap, "--type", "5000"}, 0,
       "items        0\nblock types  42\n  5000 \"DAP-Generator\" (Generator): inputs AM, FM; outputs A\n"
       "    DAPWAVEFORM: integer, default 1, takes 1 to 6\n"},
      {"driver without named parameters", 32, {"info", edas, "--type", "5002"}, 0,
       "    no named parameters: the plug-in has no lRemoteControl\n"},
      {"no plug-in at all", 0, {"info", Bin("libwinplat.so")}, 3, "it exports no KelCallBack"},
      {"a variable's default and range", 0, {"info", mini}, 0,
       "\"MiniDouble\" id 0x100000: double, single value, library \"miniplugin.D\", accessor fVariableDo, default 1.5, "
       "range 0 to 100\n"},
      {"a variable without a range", 0, {"info", mini}, 0, "\"MiniLong\" id 0x100001: long, single value, library "
                                                           "\"miniplugin.D\", accessor fVariableDo, default 7\n"},
      {"the first element of a vector", 0, {"info", mini}, 0, "accessor fVariableDo, default [1,0] one\n"},
      {"get of a single value with indices", 0, {"get", mini, "MiniLong", "5", "5"}, 1,
       "MiniLong is a single value: it has no rows or columns (hostsim get <plugin.so> MiniLong)"},
      {"set of a single value with indices", 0, {"set", mini, "MiniLong", "5", "5", "1"}, 1,
       "MiniLong is a single value: it has no rows or columns (hostsim set <plugin.so> MiniLong <value>)"},
      {"get of a vector element", 0, {"get", mini, "MiniText", "2", "0"}, 0, "MiniText[2,0] = two\n"},
      {"a date channel in the report", 32, {"import", Bin("dbfimport.so"), Samples("dbf/mixed.dbf"), "--rows", "3"}, 0,
       "  3 \"DAY\" unit \"\" comment \"DBF-Feldnumber: 4\" values 4 min 1999-12-01 00:00:00 max 2024-01-31 00:00:00\n"
       "    2024-01-31 00:00:00 1999-12-01 00:00:00 NoValue ...\n"},
      {"a word for an integer", 64, {"diagram", flow, words}, 3,
       "line 1: \"kN\" is not a value of parameter PkScaleDimV, which takes 1 to 55\n"},
      {"a choice the block refuses", 64, {"diagram", flow, choice}, 2,
       "line 1: block s refuses PkScaleDimV=56 (it keeps 1; it takes 1 to 55)\n"},
      {"a count the block refuses", 0, {"diagram", pass, marks}, 2,
       "line 1: block p refuses PkMarks=65 (it keeps 0; it takes 0 to 64)\n"},
  };
  RunRows(f, rows);
}

// What hostsim writes to a terminal (the pseudo-terminal of script(1)),
// run with the arguments (each quoted in single quotes) and a shell
// redirection after them; the exit code of the run into *code.
std::string OnTerminal(const std::vector<std::string>& args, const std::string& redirection, int* code) {
  std::string line = "'" + Bin("hostsim") + "'";
  for (const std::string& a : args) line += " '" + a + "'";
  const std::string command = "script -qec \"" + line + " " + redirection + "\" /dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *code = -1;
    return std::string();
  }
  std::string terminal;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) terminal.append(buffer, n);
  *code = pclose(pipe);
  return terminal;
}

// A long-running verb draws its cycle and time on a terminal, and nothing
// when standard error is a file or a pipe.
TEST(HostCliVerbs, ADiagramDrawsItsTimeOnATerminalOnly) {
  Folder f;
  const std::vector<std::string> args = {"diagram", Bin("passblocks.so"), Samples("pass.diagram")};
  int code = -1;
  const std::string terminal = OnTerminal(args, "> /dev/null", &code);
  EXPECT_EQ(code, 0) << terminal;
  EXPECT_TRUE(Has(terminal, "\rdiagram: cycle 1 of 4, 0.")) << terminal;
  Result piped = f.Host(args);
  EXPECT_EQ(piped.code, 0);
  EXPECT_FALSE(Has(piped.err, "diagram: cycle")) << piped.err;
}

// The recording of an ISA driver runs inside one call of the driver: its
// elapsed and planned time are drawn while it runs, and the line ends
// before the result is printed.
TEST(HostCliVerbs, AnIsaRecordingDrawsItsTimeOnATerminalOnly) {
  if (kBits != 32) GTEST_SKIP() << "the ISA board drivers are 32-bit deliverables";
  Folder f;
  for (const char* driver : {"mec1000drv.so", "dt282xdrv.so"}) {
    SCOPED_TRACE(driver);
    const std::vector<std::string> args = {"isa", Bin(driver), "--seconds", "1", "--out", f.path()};
    int code = -1;
    const std::string terminal = OnTerminal(args, "", &code);
    EXPECT_EQ(code, 0) << terminal;
    const size_t drawn = terminal.rfind("\risa: recording, ");
    ASSERT_NE(drawn, std::string::npos) << terminal;
    const size_t result = terminal.find("words, 0 differ from the board", drawn);
    ASSERT_NE(result, std::string::npos) << terminal;
    const std::string between = terminal.substr(drawn, result - drawn);
    EXPECT_TRUE(Has(between, " s of 1.0 s   \r\nrecording ")) << terminal;
    Result piped = f.Host(args);
    EXPECT_EQ(piped.code, 0) << piped.out << piped.err;
    EXPECT_FALSE(Has(piped.err, "isa: recording")) << piped.err;
  }
}

TEST(HostCliVerbs, AnImportThatStoresNothingLeavesTheOutputsAsTheyWere) {
  Folder f;
  const std::string mini = Bin("miniplugin.so");
  // The test plug-in stores nothing from a file named "leer" and says so
  // in an error message box.
  const std::string empty = f.Write("leer.min", "x");
  const std::string csv = f.Write("out.csv", "old,csv\n");
  const std::string json = f.Write("out.json", "{\"old\": 1}\n");
  Result r = f.Host({"import", mini, empty, "--csv", csv, "--json", json});
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "message box \"Fehler\": Die Datei ist leer")) << r.out;
  EXPECT_TRUE(Has(r.out, csv + " not written\n" + json + " not written\nnot done: nothing stored\n")) << r.out;
  EXPECT_EQ(clirun::ReadAll(csv), "old,csv\n");
  EXPECT_EQ(clirun::ReadAll(json), "{\"old\": 1}\n");

  // A good import replaces them, and leaves no temporary file behind.
  const std::string data = f.Write("data.min", "x");
  Result good = f.Host({"import", mini, data, "--csv", csv, "--json", json});
  EXPECT_EQ(clirun::ReadAll(csv), "data\nmin\n1\n1\n42\n");
  EXPECT_TRUE(Has(clirun::ReadAll(json), "\"values\": [1, 1, 42]")) << clirun::ReadAll(json);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(f.path())) files += e.path().filename().string()[0] != '.';
  EXPECT_EQ(files, 4u) << good.out;
}

TEST(HostCliVerbs, WhatDiagramCsvWritesReadsBackWithFromCsv) {
  Folder f;
  const std::string pass = Bin("passblocks.so");
  const std::string csv = f.File("sinks.csv");
  Result run = f.Host({"diagram", pass, Samples("pass.diagram"), "--csv", csv});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(clirun::ReadAll(csv).rfind("x,out.1,out.2\ns,V,V\n0,0,2000\n0.01,2,2002\n", 0), 0u)
      << clirun::ReadAll(csv);
  Result back = f.Host({"diagram", pass, Samples("pass.diagram"), "--from-csv", csv, "--rows", "3"});
  EXPECT_EQ(back.code, 0) << back.out << back.err;
  EXPECT_TRUE(Has(back.out, "  1 \"x\" unit \"s\" comment \"\" values 32 min 0 max 0.31\n    0 0.01 0.02 ...\n"))
      << back.out;
  EXPECT_TRUE(Has(back.out, "  2 \"out.1\" unit \"V\" comment \"\" values 32 min 0 max 62\n    0 2 4 ...\n")) << back.out;
}

// Numbers of a CSV file are read as their nearest doubles in both builds:
// the store written back gives the same texts (the shortest that read back
// exactly), these five among them, which a reader rounding twice gets one
// unit in the last place off.
TEST(HostCliVerbs, FromCsvReadsEveryNumberExactly) {
  Folder f;
  const std::string text = "a,b\nV,V\n6.95935418357545e+26,1\n-3.754662830499567e+24,2\n6.537026629096991e+25,3\n"
                           "-5.667521634205481e+23,4\n4.404625619788538e+22,5\n";
  const std::string in = f.Write("ulp.csv", text), out = f.File("store.csv");
  Result r = f.Host({"diagram", Bin("passblocks.so"), Samples("pass.diagram"), "--from-csv", in, "--store-csv", out});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(clirun::ReadAll(out), text);
}

// --from-csv as files of other programs are written: a byte-order mark,
// CR LF, blanks around numbers, empty lines at the end; row 2 is the
// units only when none of its fields reads as a number, and a first row
// of values with a word in it is an error, not units. The store written
// back shows what was read.
TEST(HostCliVerbs, FromCsvTakesUnitsOnlyFromARowWithoutNumbers) {
  const struct {
    const char* what;
    const char* in;
    int code;
    const char* store;  // the store's CSV, or a part of the error
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFtime,b\ns,V\n0,20\n", 0, "time,b\ns,V\n0,20\n"},
      {"mark, quotes, CR LF, no units", "\xEF\xBB\xBF\"time\",\"b\"\r\n0,20\r\n0.5,21\r\n", 0,
       "time,b\n,\n0,20\n0.5,21\n"},
      {"empty lines at the end", "v\nV\n1\n2\n\n\n", 0, "v\nV\n1\n2\n"},
      {"an empty line among the values", "v\nV\n1\n\n3\n", 0, "v\nV\n1\n\n3\n"},
      {"blanks around numbers", "a,b\n1 , 2\n", 0, "a,b\n,\n1,2\n"},
      {"a word in the first row", "a,b\n1,NA\n2,3\n", 3, "row 2: not a number: NA"},
      {"quoted numbers are values", "a\n\"1\"\n\"2\"\n", 0, "a\n\n1\n2\n"},
      {"an empty row 2 is units", "a,b\n,\n1,2\n", 0, "a,b\n,\n1,2\n"},
  };
  Folder f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = f.Write("in.csv", c.in), out = f.File("store.csv");
    std::filesystem::remove(out);
    Result r = f.Host({"diagram", Bin("passblocks.so"), Samples("pass.diagram"), "--from-csv", in, "--store-csv", out});
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    if (c.code == 0) {
      EXPECT_EQ(clirun::ReadAll(out), c.store);
    } else {
      EXPECT_TRUE(Has(r.err, c.store)) << r.err;
    }
  }
}

// Each sink is a block of its own in the CSV, with its x column and units:
// a shorter sink ends where its values end, no empty cells below it. The
// x of every value comes from its own packet's start and step.
TEST(HostCliVerbs, DiagramCsvHasOneBlockPerSinkWithItsX) {
  Folder f;
  const std::string two = f.Write("two.diagram", "cycles 2\nsource a channels=1 values=3 rate=10\n"
                                                 "source b channels=1 values=1 rate=100 sizes=1,2\n"
                                                 "sink sa\nsink sb\nconnect a sa\nconnect b sb\n");
  const std::string csv = f.File("two.csv"), json = f.File("two.json");
  Result r = f.Host({"diagram", Bin("passblocks.so"), two, "--csv", csv, "--json", json});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(clirun::ReadAll(csv),
            "x,sa.1\ns,V\n0,0\n0.1,1\n0.2,2\n0.3,3\n0.4,4\n0.5,5\n"
            "\n"
            "x,sb.1\ns,V\n0,0\n0.01,1\n0.02,2\n");
  EXPECT_TRUE(Has(r.out, "sink sb: 2 packets, 1 channels, 3 values per channel, x from 0 step 0.01 s\n"
                         "  channel 1 [V]: min 0 max 2, first 0 1 2\n")) << r.out;
  EXPECT_TRUE(Has(clirun::ReadAll(json), "\"xUnit\": \"s\", \"yUnit\": \"V\", \"xUnitCode\": 1, \"yUnitCode\": 5, "
                                         "\"channelNames\": [\"1\"], \"packetValues\": [1, 2], "
                                         "\"xStarts\": [0, 0.01]")) << clirun::ReadAll(json);
}

// A packet's NoValue (the thermocouple block's answer outside its range)
// is an empty cell in the sinks' CSV and null in their JSON.
TEST(HostCliVerbs, NoValueOfAPacketIsAGapInTheSinksOutputs) {
  if (kBits != 64) GTEST_SKIP() << "the packet-handling package is a 64-bit deliverable";
  Folder f;
  const std::string gaps = f.Write("gaps.diagram", kGapsDiagram);
  const std::string csv = f.File("gaps.csv"), json = f.File("gaps.json");
  Result r = f.Host({"diagram", Bin("flowblocks.so"), gaps, "--csv", csv, "--json", json});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Has(clirun::ReadAll(csv), "\n0,\n0.001,39.2127151\n0.002,\n0.003,19.9659519\n")) << clirun::ReadAll(csv);
  EXPECT_TRUE(Has(clirun::ReadAll(json), "\"values\": [[null, 39.2127151, null, 19.9659519]]")) << clirun::ReadAll(json);
  EXPECT_TRUE(Has(r.out, "min 19.9659519 max 39.2127151")) << r.out;
}

// The statistics block's five figures are named in the report, the CSV and
// the JSON; the spectrum's peak frequency has its unit.
TEST(HostCliVerbs, SinkChannelsOfFiguresAreNamed) {
  if (kBits != 64) GTEST_SKIP() << "the signal block package is a 64-bit deliverable";
  Folder f;
  const std::string csv = f.File("signal.csv"), json = f.File("signal.json");
  Result r = f.Host({"diagram", Bin("sigblocks.so"), Samples("signal.diagram"), "--csv", csv, "--json", json});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "  channel 1 [Hz]: min 125 max 125")) << r.out;
  EXPECT_TRUE(Has(r.out, "  channel 1 max [V]: min 0.99996525")) << r.out;
  EXPECT_TRUE(Has(r.out, "  channel 5 rms [V]: ")) << r.out;
  EXPECT_TRUE(Has(clirun::ReadAll(csv), "\nx,levels.max,levels.min,levels.mean,levels.std,levels.rms\ns,V,V,V,V,V\n"))
      << clirun::ReadAll(csv);
  EXPECT_TRUE(Has(clirun::ReadAll(json), "\"channelNames\": [\"max\", \"min\", \"mean\", \"std\", \"rms\"]"));
}

TEST(HostCliVerbs, AWizardWithoutADialogScriptIsNamedWithHowItEnded) {
  if (kBits != 32) GTEST_SKIP() << "the Excel filter is a 32-bit deliverable";
  const std::string book = clirun::Absolute(hostsim::testdirs::SharedTestData("xls") + "/readxl_datasets.xls");
  if (!std::filesystem::exists(book)) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") ADD_FAILURE() << "missing " << book;
    GTEST_SKIP() << book << " is missing";
  }
  Folder f;
  Result r = f.Host({"import", Bin("xlsfilter.so"), book});
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "the wizard \"Excel-Filter\" was cancelled: no dialog script\nnot done: nothing stored\n")) << r.out;
}

}  // namespace
