// The channel writer: the packets at its input stored in new channels of
// the host's data store, each passed on to the output.
#pragma once

#include <blockfw/chanhelper.h>

#include "flowblocks.h"

namespace flow {

enum WriterStorage : LONG { kStoreEndless = 0, kStorePackets = 1, kStoreValues = 2, kStoreLastPacket = 3 };
enum WriterSearch : LONG { kSearchEveryPacket = 0, kSearchAtEnd = 1, kSearchNone = 2 };
enum WriterX : LONG { kNoX = 0, kOneX = 1, kNewX = 2 };

// The parameters the dialog edits; a copy restores them on cancel. The
// record keeps each choice as a group of flags of which one is 1.
struct TOWriterParams {
  LONG storage = kStoreEndless;
  LONG search = kSearchNone;
  LONG xChannels = kOneX;
  LONG packets = 1;
  LONG values = 128;
};

class TOBlockChannelWriter : public TOBlock {
 public:
  TOBlockChannelWriter() { m_nType = 5000; m_nFirstPacket = 1; }
  void PortInfo(char* buffer) override;
  void EditParameters() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG InitRun() override;
  LONG_PTR Start() override { return 1; }
  LONG Process(TAcqSimFrame* frame) override;
  LONG Stop() override;
  void DescribeParams(TOParamList& list) override;
  void ReleaseHeld() override;

  TOWriterParams& Params() { return m_p; }

 private:
  LONG ValuesToWrite(LONG index, LONG perPacket);
  LONG WholeRunLength(LONG perPacket);
  bool CreateRun(LONG channels, LONG length);
  void WriteXChannel(const TAcqPacket* p, LONG perPacket);
  void WriteValueChannel(const TAcqPacket* p, LONG k, LONG count);
  void PassOnInput(TAcqSimFrame* frame);
  LONG EndStorage(TAcqSimFrame* frame, HGLOBAL input);
  bool RunChannelsThere();
  std::string Title();

  TOWriterParams m_p;
  SHORT m_nActive = 0;
  TOChannelHelper m_helper;
  LONG m_nPacketsLeft = 0, m_nValuesLeft = 0, m_nToWrite = 0, m_nRoom = 0;
  SHORT m_nFixed = 0;
  LONG m_nFixedLength = 0;
  SHORT m_nXFlag = 0;
  LONG m_nReserved = 0;
  SHORT m_nCreatedOnce = 0;
  HGLOBAL m_hHeld = nullptr;
  bool m_bHaveRun = false;
};

bool RunWriterDialog(TOWriterParams& params);

}  // namespace flow
