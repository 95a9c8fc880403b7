// The block framework: the block base class every block type derives from,
// the package-wide environment object that keeps what the host handed over
// and sends the host window messages, and small helpers for packets.
#pragma once

#include <afx.h>
#include <host/acqblock.h>

#include <blockfw/params.h>

class TOBlock;

// What the host handed over with SetInit, and the way to the host window.
class TOBlockEnv {
 public:
  BOOL SetInstance(HINSTANCE instance);
  HINSTANCE Instance() const { return m_hInstance; }
  void SetHostWindow(HWND hwnd) { m_hHostWindow = hwnd; }
  HWND HostWindow() const { return m_hHostWindow; }
  void SetHostVersion(DWORD version) { m_dwHostVersion = version; }
  DWORD HostVersion() const { return m_dwHostVersion; }
  void SetMenuBase(DWORD base) { m_dwMenuBase = base; }
  DWORD MenuBase() const { return m_dwMenuBase; }
  // The host's main window (hMsgrMainWindowGet), kept once asked.
  HWND MainWindow();
  // SetInit kind 3: nothing to give back.
  LONG_PTR Release() { return 1; }
  // Every ACQM_ message goes through here.
  LRESULT SendHostMessage(UINT message, WPARAM wParam, LPARAM lParam) const;

 private:
  HINSTANCE m_hInstance = nullptr;
  HWND m_hHostWindow = nullptr;
  HWND m_hMainWindow = nullptr;
  DWORD m_dwMenuBase = 0;
  DWORD m_dwHostVersion = 0;
};

// The package's one environment object.
TOBlockEnv& BlockEnv();

// A pair of doubles (calibration points and the like).
class TOPoint {
 public:
  TOPoint() = default;
  TOPoint(double first, double second) : m_dFirst(first), m_dSecond(second) {}
  void CopyFrom(const TOPoint& other) { *this = other; }
  void Clear() { m_dFirst = m_dSecond = 0.0; }
  double First() const { return m_dFirst; }
  double Second() const { return m_dSecond; }

 private:
  double m_dFirst = 0.0;
  double m_dSecond = 0.0;
};

// The most values a packet can hold: its count is an int32 and its bytes
// (header and four bytes a value) fit a 32-bit size in either bitness.
constexpr long long kMostPacketValues = (0x7FFFFFFFLL - static_cast<long long>(sizeof(TAcqPacketHeader))) / 4;

// A packet locked for the scope of one object. Valid() only when the lock
// worked and the header fits the block: at least one channel, a value count
// of 0 or more, a multiple of the channel count, and no more values than the
// block holds.
class TOPacketLock {
 public:
  explicit TOPacketLock(HGLOBAL packet);
  ~TOPacketLock();
  TOPacketLock(const TOPacketLock&) = delete;
  TOPacketLock& operator=(const TOPacketLock&) = delete;
  bool Locked() const { return m_pPacket != nullptr; }
  bool Valid() const;
  TAcqPacket* operator->() const { return m_pPacket; }
  TAcqPacket* Get() const { return m_pPacket; }
  LONG ValuesPerChannel() const { return m_pPacket->header.nValues / m_pPacket->header.nChannels; }
  // For blocks that treat every value alike, whatever the channels: the
  // values the memory has room for, and the header's count cut to that
  // room (0 for a count below 1, or when not locked), so that no loop over
  // Count() reads past the packet.
  LONG Room() const;
  LONG Count() const;
  TAcqPacketHeader& Header() const { return m_pPacket->header; }
  float* Values() const { return m_pPacket->afValues; }

 private:
  HGLOBAL m_hPacket;
  TAcqPacket* m_pPacket;
};

// The block base class. The export layer knows a block only through these
// virtual operations; a block type overrides the few it needs.
class TOBlock : public CObject {
 public:
  TOBlock() = default;
  ~TOBlock() override = default;

  // Writes the port text ("E,;A,": the input labels, a semicolon, the output
  // labels, each followed by a comma) into a 128-character buffer and sets
  // the pin counts.
  virtual void PortInfo(char* buffer) = 0;
  // The block's parameter dialog.
  virtual void EditParameters() = 0;
  virtual LONG SaveRecord(HFILE /*file*/) { return 1; }
  virtual LONG LoadRecord(HFILE /*file*/) { return 1; }
  virtual LONG_PTR Start() { return 0; }
  virtual LONG InitRun() { return 0; }
  virtual LONG Process(TAcqSimFrame* /*frame*/) { return 0; }
  // The named-parameter protocol over DescribeParams and DescribeCommands.
  virtual LONG RemoteControl(HGLOBAL request, HGLOBAL value, WORD code);
  virtual LONG Stop() { return 1; }
  virtual LONG Reserved() { return 1; }
  virtual BOOL InputsReady(const TAcqSimFrame* frame) const;
  // Whether a cycle runs: true lets Process run, false answers *result
  // without it (it comes in as the package's answer for a block that is
  // not ready). By default what InputsReady says.
  virtual bool Admit(const TAcqSimFrame* frame, LONG_PTR* result) const;
  // The block's named parameters and commands, in the block's order.
  virtual void DescribeParams(TOParamList& /*list*/) {}
  virtual void DescribeCommands(TOCommandList& /*list*/) {}
  // Gives back packets the block still holds (called before it is deleted).
  virtual void ReleaseHeld() {}

  void SetPortCounts(SHORT inputs, SHORT outputs);
  SHORT Inputs() const { return m_nInputs; }
  SHORT Outputs() const { return m_nOutputs; }
  LONG Connected() const { return m_nConnected; }
  LONG Type() const { return m_nType; }
  LONG ErrorCode() const { return m_nError; }
  void SetErrorCode(LONG code) { m_nError = code; }
  HWND HostBlock() const { return m_hHostBlock; }
  void SetHostBlock(HWND id) { m_hHostBlock = id; }
  // ACQM_PINCONNECTION for every declared pin; 1 and the connected flag set
  // when all are connected, else 0.
  BOOL CheckConnections();

  static TOBlock* BlockFromHandle(ACQBLOCK handle) { return reinterpret_cast<TOBlock*>(handle); }
  static ACQBLOCK HandleFromBlock(TOBlock* block) { return reinterpret_cast<ACQBLOCK>(block); }

  // Packet helpers over the host window. A new packet (0 when the host has
  // none, or when values is negative or more than kMostPacketValues), giving
  // a packet back, and the host's header copy. The count is 64-bit so that a
  // product of counts and sizes reaches the bound unwrapped.
  static HGLOBAL AllocPacket(long long values, WPARAM kind = 0);
  static void FreePacket(HGLOBAL packet);
  static void CopyHeader(HGLOBAL source, TAcqPacket* destination);
  // Gives back the packet of input i and leaves the slot empty.
  static void FreeInput(TAcqSimFrame* frame, int i);
  // Moves the packet of input i into output slot j.
  static void PassOn(TAcqSimFrame* frame, int i, int j);

 protected:
  HWND m_hHostBlock = nullptr;  // the host's id of this block
  SHORT m_nFirstPacket = 0;     // free for the block types
  SHORT m_nInputs = 0;
  SHORT m_nOutputs = 0;
  LONG m_nConnected = 0;
  LONG m_nType = 0;
  LONG m_nStart = 0;  // free for the block types
  LONG m_nError = 0;
};
