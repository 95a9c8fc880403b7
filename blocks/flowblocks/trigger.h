// The trigger: data passed on only from trigger events, a slope through a
// threshold or the entry into or exit from a window, with a pretrigger
// range, a number of packets per event (or endless) and retrigger.
#pragma once

#include "flowblocks.h"

namespace flow {

struct TOTriggerParams {
  LONG signal = 0;    // 0 in the data packet, 1 a separate trigger input
  LONG duration = 1;  // 1 packets per event, 0 endless
  LONG type = 0;      // 0 slope, 1 window
  LONG slope = 0;     // 0 rising, 1 falling, 2 rising or falling
  LONG window = 0;    // 0 entry, 1 exit
  SHORT retrigger = 1;
  LONG channel = 1;
  LONG pretrigger = 0;
  LONG toSend = 1;
  double threshold = 0, upper = 0, lower = 0;
};

class TOBlockTrigger : public TOBlock {
 public:
  TOBlockTrigger() { m_nType = 5002; }
  void PortInfo(char* buffer) override;
  void EditParameters() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG InitRun() override;
  LONG_PTR Start() override { return 1; }
  LONG Process(TAcqSimFrame* frame) override;
  LONG Stop() override;
  void ReleaseHeld() override;
  void DescribeParams(TOParamList& list) override;

 private:
  LONG FindTrigger(const TAcqPacket* w, LONG start);
  LONG Search(const TAcqPacket* p, const TAcqPacket* t, LONG start);
  bool Event(double v, bool first);
  void GiveBack(HGLOBAL& packet);
  LONG Refusal(HGLOBAL hp, HGLOBAL ht, HGLOBAL second) const;
  void NewShape(LONG values, LONG channels);
  void ForgetPositions();
  void StartOutput(const TAcqPacket* p, LONG start);
  void EndSequence();
  LONG Idle(TAcqSimFrame* frame);
  LONG Refuse(TAcqSimFrame* frame, LONG result);
  bool KeepWhatFits(const TAcqPacketHeader& ph);
  bool SearchPacket(const TAcqPacket* p, const TAcqPacket* t);
  void SearchOn(const TAcqPacket* p, const TAcqPacket* t);
  LONG Assemble(TAcqSimFrame* frame, const TAcqPacket* p, bool heldFits, bool eventHere, bool* whole);
  LONG PassWhole(const TAcqPacket* p, bool eventHere);
  LONG JoinHeld(TAcqSimFrame* frame, const TAcqPacket* p);
  LONG CompleteOutput(TAcqSimFrame* frame, const TAcqPacket* p);

  TOTriggerParams m_p;
  HGLOBAL m_hHeld = nullptr;
  HGLOBAL m_hOut = nullptr;
  SHORT m_nArmed = 0, m_nAbove = 0, m_nSideInit = 1, m_nTriggered = 0, m_nEventSeen = 0, m_nActive = 1;
  LONG m_nLeft = 0;
  LONG m_nTrigPos = 0, m_nFill = 0, m_nConsumed = 0, m_nStart = 0, m_nLowerBound = 0;
  LONG m_nLastValues = 0, m_nLastChannels = 0;  // the shape of the run's packets so far
};

bool RunTriggerDialog(TOTriggerParams& params);

}  // namespace flow
