// flowblocks: the packet-handling block package. Its table of seventeen
// type numbers (5000 to 5016; 5007 to 5010 carry no block) with the names
// of its string table, and the global run-control calls: before the blocks
// the range of channels created in the run is cleared, after them the host
// works out the characteristic values of those channels.
#include <afxwin.h>
#include <blockfw/chanhelper.h>
#include <blockfw/package.h>

namespace {

// The block types come with their own classes; until then a type is named
// but gives no block.
const TOBlockType kTypes[] = {
    {5000, 71, 96, nullptr},   // channel writer
    {5001, 72, 72, nullptr},   // channel reader
    {5002, 77, 77, nullptr},   // trigger
    {5003, 94, 94, nullptr},   // channel distributor
    {5004, 180, 180, nullptr}, // replicator
    {5011, 115, 115, nullptr}, // thermo linearisation
    {5012, 179, 179, nullptr}, // straight-line scaling
    {5013, 176, 176, nullptr}, // two-point scaling
    {5014, 177, 177, nullptr}, // multi-point scaling
    {5015, 178, 178, nullptr}, // shift register
    {5016, 184, 184, nullptr}, // trigger searcher
};

AfxStringRegistrar strings{{71, "DATA_Schreiber"}, {96, "PackDATA"},       {72, "DATA_Leser"},
                           {77, "Trigger"},        {94, "Verteiler"},      {180, "Duplizierer"},
                           {115, "Thermo Lin"},    {179, "Geraden Skal"},  {176, "2 Punkte Skal"},
                           {177, "MP Skal"},       {178, "Schieberegister"}, {184, "Triggersucher"}};

LONG_PTR GlobalInitSim() {
  RunChannels().Clear();
  return 0;
}

LONG_PTR GlobalStoppen() {
  RunChannels().Finish();
  return 1;
}

}  // namespace

const TOBlockPackage& BlockPackage() {
  static const TOBlockPackage package{5000, 17, kTypes, sizeof kTypes / sizeof kTypes[0], &GlobalInitSim,
                                      &GlobalStoppen};
  return package;
}

TOBLOCK_PACKAGE_EXPORTS()
