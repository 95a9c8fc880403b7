// The environment object, the block base class and the packet helpers.
#include <blockfw/block.h>
#include <host/hostmsg.h>

// Connects blocks to the host: pin checks, packet allocation and release, and header copies all
// become window messages sent through one shared environment object, so the host window has to be
// set before a block needs them. A packet lock pins global memory for one scope and measures the
// header's counts against the real size of that memory. The pin counts stored in a block bound
// both its connection check and its readiness test, so they have to be settled before either runs.
TOBlockEnv& BlockEnv() {
  static TOBlockEnv env;
  return env;
}

BOOL TOBlockEnv::SetInstance(HINSTANCE instance) {
  m_hInstance = instance;
  return instance != nullptr;
}

HWND TOBlockEnv::MainWindow() {
  m_hMainWindow = hMsgrMainWindowGet();
  return m_hMainWindow;
}

LRESULT TOBlockEnv::SendHostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  // SendMessage returns only once the receiver has answered, so callers can use the result at once
  // as a packet handle.
  return SendMessageA(m_hHostWindow, message, wParam, lParam);
}

// ---------------------------------------------------------------------------

TOPacketLock::TOPacketLock(HGLOBAL packet)
    : m_hPacket(packet), m_pPacket(packet ? static_cast<TAcqPacket*>(GlobalLock(packet)) : nullptr) {}

TOPacketLock::~TOPacketLock() {
  if (m_pPacket != nullptr) GlobalUnlock(m_hPacket);
}

bool TOPacketLock::Valid() const {
  if (m_pPacket == nullptr) return false;
  const TAcqPacketHeader& h = m_pPacket->header;
  // The channel count is tested first because the remainder would otherwise divide by zero; 6
  // values on 2 channels pass, 5 on 2 do not.
  if (h.nChannels < 1 || h.nValues < 0 || h.nValues % h.nChannels != 0) return false;
  return AcqPacketBytes(static_cast<SIZE_T>(h.nValues)) <= GlobalSize(m_hPacket);
}

LONG TOPacketLock::Room() const {
  if (m_pPacket == nullptr) return 0;
  SIZE_T bytes = GlobalSize(m_hPacket);
  // The sizes are unsigned, so without this test a block smaller than the header would wrap to a
  // huge room.
  if (bytes <= sizeof(TAcqPacketHeader)) return 0;
  SIZE_T room = (bytes - sizeof(TAcqPacketHeader)) / sizeof(float);
  return room > 0x7fffffff ? 0x7fffffff : static_cast<LONG>(room);
}

LONG TOPacketLock::Count() const {
  if (m_pPacket == nullptr || m_pPacket->header.nValues <= 0) return 0;
  LONG room = Room();
  // A header claiming 100 values in memory with room for 60 gives 60.
  return m_pPacket->header.nValues < room ? m_pPacket->header.nValues : room;
}

// ---------------------------------------------------------------------------

void TOBlock::SetPortCounts(SHORT inputs, SHORT outputs) {
  auto clamp = [](SHORT n) -> SHORT { return n < 0 ? 0 : (n > kAcqMaxPins ? kAcqMaxPins : n); };
  m_nInputs = clamp(inputs);
  m_nOutputs = clamp(outputs);
}

BOOL TOBlock::InputsReady(const TAcqSimFrame* frame) const {
  for (int i = 0; i < m_nInputs; ++i) {
    if (frame->ahInput[i] == nullptr) return FALSE;
  }
  // A packet still waiting in an output slot also holds the block back, so a run cannot overwrite
  // its handle.
  for (int j = 0; j < m_nOutputs; ++j) {
    if (frame->ahOutput[j] != nullptr) return FALSE;
  }
  return TRUE;
}

bool TOBlock::Admit(const TAcqSimFrame* frame, LONG_PTR* /*result*/) const { return InputsReady(frame); }

BOOL TOBlock::CheckConnections() {
  const TOBlockEnv& env = BlockEnv();
  WPARAM id = reinterpret_cast<WPARAM>(m_hHostBlock);
  for (int i = 0; i < m_nInputs; ++i) {
    if (env.SendHostMessage(ACQM_PINCONNECTION, id, AcqInputPin(i)) < 0) return FALSE;
  }
  for (int j = 0; j < m_nOutputs; ++j) {
    if (env.SendHostMessage(ACQM_PINCONNECTION, id, AcqOutputPin(j)) < 0) return FALSE;
  }
  m_nConnected = 1;
  return TRUE;
}

HGLOBAL TOBlock::AllocPacket(long long values, WPARAM kind) {
  // The range is checked while the count is still 64-bit; the cast to LPARAM would cut it in a
  // 32-bit build.
  if (values < 0 || values > kMostPacketValues) return nullptr;
  return reinterpret_cast<HGLOBAL>(BlockEnv().SendHostMessage(ACQM_PACKETALLOC, kind, static_cast<LPARAM>(values)));
}

void TOBlock::FreePacket(HGLOBAL packet) {
  if (packet != nullptr) BlockEnv().SendHostMessage(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(packet), 0);
}

void TOBlock::CopyHeader(HGLOBAL source, TAcqPacket* destination) {
  BlockEnv().SendHostMessage(ACQM_HEADERCOPY, reinterpret_cast<WPARAM>(source),
                             reinterpret_cast<LPARAM>(destination));
}

void TOBlock::FreeInput(TAcqSimFrame* frame, int i) {
  // The host answers 0, which leaves the slot empty.
  frame->ahInput[i] = reinterpret_cast<HGLOBAL>(
      BlockEnv().SendHostMessage(ACQM_PACKETFREE, reinterpret_cast<WPARAM>(frame->ahInput[i]), 0));
}

void TOBlock::PassOn(TAcqSimFrame* frame, int i, int j) {
  frame->ahOutput[j] = frame->ahInput[i];
  // The input slot is emptied so that the packet has one owner and cannot be freed through both
  // slots.
  frame->ahInput[i] = nullptr;
}
