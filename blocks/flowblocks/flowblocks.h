// flowblocks: the block types of the packet-handling package and the small
// helpers they share (host settings, number texts, packet checks).
#pragma once

#include <afxwin.h>
#include <blockfw/block.h>
#include <blockfw/record.h>

#include <string>

namespace flow {

// Factories of the block types, one per type number.
TOBlock* NewChannelWriter();
TOBlock* NewChannelReader();
TOBlock* NewTrigger();
TOBlock* NewReplicator();
TOBlock* NewTriggerSearcher();
TOBlock* NewSLineScale();
TOBlock* New2PScale();
TOBlock* NewMPScale();
TOBlock* NewShiftRegister();
TOBlock* NewDistributor();
TOBlock* NewThermalScale();

// The host's default packet size (values per channel) and sampling rate;
// fallback when the host answers with nothing usable.
LONG HostPacketSize(LONG fallback);
double HostRate(double fallback);

// The text of a string resource of the package.
std::string StringText(UINT id);

// A text as the dialogs read numbers: leading blanks, a number, anything
// after it ignored; a text that is not a number reads as 0.
LONG TextToLong(const char* text);
double TextToDouble(const char* text);
std::string LongText(LONG value);
std::string DoubleText(double value, const char* format);

// Whether the host's store still has the channel with at least rows values.
bool ChannelHolds(LONG channel, LONG rows);

// A log line of the package in the host's message window.
void LogLine(const std::string& text);

// A new packet of values float values, locked. Null (and nothing allocated
// left behind) when the host has no packet or it cannot be locked.
TAcqPacket* NewLockedPacket(long long values, HGLOBAL* handle);

// The network blocks (types 5005 and 5006), driven through the dispatcher
// of netdispatch.cpp under handles that are their ids instead of TOBlock:
// what each export does for them.
namespace net {
bool Owns(LONG type);
void SetInit(LONG kind);
// GetInfo item 8: the layer ports of the block of the handle.
LONG_PTR LayerPorts(ACQBLOCK handle);
ACQBLOCK GetParameters(LONG type, ACQBLOCK handle);
void SaveParameters(LONG type, ACQBLOCK handle, HFILE file);
ACQBLOCK RestoreParameters(LONG type, HFILE file);
LONG_PTR InitSim(HWND hostBlock, LONG type, ACQBLOCK handle);
// One cycle on the locked frame (null: 0).
LONG_PTR Simulation(LONG type, ACQBLOCK handle, TAcqSimFrame* frame);
LONG_PTR Stoppen(HWND hostBlock, LONG type, ACQBLOCK handle);
void DestroyBlock(LONG type, ACQBLOCK handle);
void RemoteControl(ACQBLOCK handle, HGLOBAL value, WORD code, HGLOBAL request);
}  // namespace net

}  // namespace flow
