// flowblocks: the packet-handling block package. Its table of seventeen
// type numbers (5000 to 5016; 5007 to 5010 carry no block) with the names
// of its string table, and its package object: the global run-control
// calls (before the blocks the range of channels created in the run is
// cleared, after them the host works out the characteristic values of those
// channels), and every export of the two network types, which go to their
// dispatcher.
#include <afxwin.h>
#include <blockfw/chanhelper.h>
#include <blockfw/package.h>

#include "flowblocks.h"

namespace {

// Types without a factory are named but give no block.
const TOBlockType kTypes[] = {
    {5000, 71, 96, &flow::NewChannelWriter},   // channel writer
    {5001, 72, 72, &flow::NewChannelReader},   // channel reader
    {5002, 77, 77, &flow::NewTrigger},   // trigger
    {5003, 94, 94, &flow::NewDistributor},   // channel distributor
    {5004, 180, 180, &flow::NewReplicator}, // replicator
    // The network blocks are no TOBlock: their rows hold the texts.
    {5005, 0, 0, nullptr, "Netz-Server", "Server", "E,;"},
    {5006, 0, 0, nullptr, "Netz-Client", "Client", ";A,"},
    {5011, 115, 115, &flow::NewThermalScale}, // thermo linearisation
    {5012, 179, 179, &flow::NewSLineScale}, // straight-line scaling
    {5013, 176, 176, &flow::New2PScale}, // two-point scaling
    {5014, 177, 177, &flow::NewMPScale}, // multi-point scaling
    {5015, 178, 178, &flow::NewShiftRegister}, // shift register
    {5016, 184, 184, &flow::NewTriggerSearcher}, // trigger searcher
};

AfxStringRegistrar strings{{71, "DATA_Schreiber"}, {96, "PackDATA"},       {72, "DATA_Leser"},
                           {77, "Trigger"},        {94, "Verteiler"},      {180, "Duplizierer"},
                           {115, "Thermo Lin"},    {179, "Geraden Skal"},  {176, "2 Punkte Skal"},
                           {177, "MP Skal"},       {178, "Schieberegister"}, {184, "Triggersucher"},
                           // channel reader
                           {75, " *  Aktiv   * "}, {76, " - Deaktiv - "},
                           // trigger
                           {78, "Steigend"}, {79, "Fallend"}, {80, "Steigend oder Fallend"}, {81, "Fenstereintritt"},
                           {82, "Fensteraustritt"}, {83, "Fenster"}, {84, "Flanke"},
                           {85, "Falsche Anzahl der Pakete! "}, {86, "Die Anzahl der Pakete muss gr\xf6sser als Null sein."},
                           {87, "Falsche Fensterparameter!"},
                           {88, "Die obere Grenze darf nicht kleiner als die untere sein."},
                           {89, "Falsche Pretriggerbereich! "}, {90, "Die Bereich muss gr\xf6sser als Null sein."},
                           {91, "Falsche Kanalnummer! "}, {92, "Die Kanalnummer muss gr\xf6sser als Null sein."},
                           {93, "Triggerblock Error"},
                           // trigger searcher
                           {188, "Steigend"}, {189, "Fallend"}, {190, "Steigend und fallend"}, {193, "Fenstereintritt"},
                           {194, "Fensteraustritt"}, {198, "Flanke"}, {199, "Fenster"}, {200, "Bereich"},
                           {203, "Oben:"}, {204, "Unten:"}, {206, "Grenze:"}, {213, "Innerhalb"}, {214, "Ausserhalb"},
                           // scaling and distributor
                           {97, "Eingabefehler"}, {98, "Fehlerhafte Eingabe an Position"},
                           {181, "ohne \xc4nderung"},
                           // thermo linearisation
                           {101, "\xb0" "C"}, {102, "K"}, {105, "R"}, {106, "S"}, {107, "B"}, {108, "J"}, {109, "T"},
                           {110, "E"}, {111, "K"}, {112, "N"}, {113, "Pt100"}};

class TOFlowPackage : public TOPackage {
 public:
  TOFlowPackage() : TOPackage({.firstType = 5000, .typeCount = 17, .types = kTypes}) {}

  LONG_PTR SetInit(LONG kind, void* p, LONG_PTR a, LONG_PTR b) override {
    TOPackage::SetInit(kind, p, a, b);
    flow::net::SetInit(kind);
    return 0;
  }
  LONG_PTR GetInfo(const TOInfoQuery& q) override {
    if (flow::net::Owns(q.type) && q.item == eACQINFOLAYERPORTS) return flow::net::LayerPorts(q.handle);
    return TOPackage::GetInfo(q);
  }
  ACQBLOCK GetParameters(HWND owner, LONG type, ACQBLOCK handle, LONG_PTR value) override {
    if (flow::net::Owns(type)) return flow::net::GetParameters(type, handle);
    return TOPackage::GetParameters(owner, type, handle, value);
  }
  LONG_PTR SaveParameters(HWND hostBlock, LONG type, ACQBLOCK handle, HFILE file) override {
    if (!flow::net::Owns(type)) return TOPackage::SaveParameters(hostBlock, type, handle, file);
    flow::net::SaveParameters(type, handle, file);
    return 1;
  }
  ACQBLOCK RestoreParameters(HWND owner, LONG type, LONG_PTR value, HFILE file) override {
    if (flow::net::Owns(type)) return flow::net::RestoreParameters(type, file);
    return TOPackage::RestoreParameters(owner, type, value, file);
  }
  LONG_PTR InitSim(const TORunCall& c) override {
    if (flow::net::Owns(c.type)) return flow::net::InitSim(c.hostBlock, c.type, c.handle);
    if (c.handle != 0) return TOPackage::InitSim(c);
    RunChannels().Clear();
    return 0;
  }
  LONG_PTR Starten(const TORunCall& c) override { return flow::net::Owns(c.type) ? 1 : TOPackage::Starten(c); }
  LONG_PTR Simulation(const TORunCall& c) override {
    if (flow::net::Owns(c.type)) return flow::net::Simulation(c.type, c.handle, c.frame);
    return TOPackage::Simulation(c);
  }
  LONG_PTR Stoppen(const TORunCall& c) override {
    if (flow::net::Owns(c.type)) return flow::net::Stoppen(c.hostBlock, c.type, c.handle);
    if (c.handle != 0) return TOPackage::Stoppen(c);
    RunChannels().Finish();
    return 1;
  }
  LONG_PTR DestroyBlock(HWND hostBlock, LONG type, ACQBLOCK handle) override {
    if (!flow::net::Owns(type)) return TOPackage::DestroyBlock(hostBlock, type, handle);
    flow::net::DestroyBlock(type, handle);
    return 1;
  }
  LONG_PTR RemoteControl(const TORemoteCall& c) override {
    if (!flow::net::Owns(c.type)) return TOPackage::RemoteControl(c);
    flow::net::RemoteControl(c.handle, c.value, c.code, c.request);
    return 0;
  }
};

}  // namespace

TOPackage& BlockPackage() {
  static TOFlowPackage package;
  return package;
}

TOBLOCK_PACKAGE_EXPORTS()
