// Two host instances: a server diagram and a client diagram, each in its own
// command-line host, carry 10,000 packets over loopback. Both hosts run
// with a time limit; the test waits a bounded time and ends them by their
// process id.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "netfixture.h"

extern char** environ;

namespace {

class Process {
 public:
  Process(const std::vector<std::string>& args, const std::string& output) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() { Stop(); }
  bool Started() const { return pid_ > 0; }
  // The exit code once the process ended within the time, else -1.
  int Wait(int milliseconds) {
    for (int waited = 0; pid_ > 0; waited += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (waited >= milliseconds) return -1;
      Sleep(10);
    }
    return -1;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TwoHosts : public NetDiagram {};

TEST_F(TwoHosts, TenThousandPacketsFromOneHostToAnother) {
  std::string address = AddressOf(Block(5005, "probe"));
  nettest::Peer probe;
  int offset = probe.Listen(address);
  ASSERT_GE(offset, 0);
  probe.Close();
  testutil::TempDir dir;
  std::string server = dir.Write("server.diagram",
                                 "cycles 100000000\n"
                                 "source src channels=1 values=16\n"
                                 "block srv 5005\n"
                                 "edit srv\n"
                                 "connect src srv\n");
  std::string serverDialog = dir.Write("server.dialog", "dialog 10103\nset 1000 " + std::to_string(offset) +
                                                            "\ncheck 1003 1\nok\n");
  std::string client = dir.Write("client.diagram",
                                 "cycles 1\n"
                                 "block cli 5006\n"
                                 "sink out\n"
                                 "edit cli\n"
                                 "connect cli out\n");
  std::string clientDialog = dir.Write("client.dialog", "dialog 10102\nset 1000 " + std::to_string(offset) +
                                                            "\nset 1001 " + address + "\nok\n");
  std::string hostsim = testutil::BinDir() + "/hostsim";
  std::string plugin = testutil::BinDir() + "/flowblocks.so";
  Process serverHost({hostsim, "diagram", plugin, server, "--dialog-script", serverDialog, "--time-limit", "180",
                      "--socket-wait", "0"},
                     dir.path() + "/server.out");
  ASSERT_TRUE(serverHost.Started());
  Process clientHost({hostsim, "diagram", plugin, client, "--dialog-script", clientDialog, "--until-packets", "10000",
                      "--time-limit", "180", "--csv", dir.path() + "/client.csv"},
                     dir.path() + "/client.out");
  ASSERT_TRUE(clientHost.Started());
  // Generous limits: on a loaded machine both hosts get few cycles, and the
  // client only ends when it has all its packets.
  int code = clientHost.Wait(240000);
  serverHost.Stop();
  ASSERT_EQ(code, 0) << Read(dir.path() + "/client.out");
  std::string report = Read(dir.path() + "/client.out");
  EXPECT_NE(report.find("sink out: 10000 packets, 1 channels, 160000 values per channel"), std::string::npos)
      << report;
  // The ramp of the server's source, without a gap or a step back.
  std::ifstream csv(dir.path() + "/client.csv");
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "x,out.1");
  std::getline(csv, line);  // the units
  long previous = -1, rows = 0;
  while (std::getline(csv, line)) {
    long v = std::stol(line.substr(line.find(',') + 1));
    if (previous >= 0) {
      ASSERT_EQ(v, previous + 1) << "row " << rows;
    }
    previous = v;
    ++rows;
  }
  EXPECT_EQ(rows, 160000);
}

}  // namespace
