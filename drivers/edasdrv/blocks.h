// The seven EDAS block types: the base class with the unit the block uses
// and the first section of every block record, and the block classes.
#pragma once

#include <blockfw/block.h>
#include <blockfw/record.h>
#include <host/acqblock.h>

#include <cstddef>
#include <string>

#include "edas.h"

namespace edas {

typedef TShortString<80> TEdasName;
typedef TShortString<30> TName30;

#pragma pack(push, 1)

struct TRGParameters {
  SHORT nRGActive;
  SHORT nRGMode;  // 0 pulse, 1 square wave
  double rRGFrequenz;
};

struct TLockParameters {
  BYTE aLockAI[16];
  BYTE aLockAO[2];
  BYTE aLockDIO[2];
};

struct THSAIParameters {
  BYTE nVoyeurType;  // 0 text, 1 horizontal bar, 2 vertical bar, 3 pie, 4 needle
  SHORT nVoyeurLeft, nVoyeurTop, nVoyeurWidth, nVoyeurHeight;
  double rSchwelle;
  SHORT nMode, nStart, nStop, nPacer, nPaketeGesamt, nTrigger, nClusterSize, nChannelCount;
  LONG lOffset;
  TName30 aHSAIName[16];
  TAIListItem HSAIList[16];
  SHORT nRGMode;
  double rRGFrequenz;
  SHORT nSchuesse;  // 0 single shot, 1 shot sequence, 2 continuous
  SHORT bSpannerOn;
};

struct TAIParameters {
  TName30 aAIName[16];
  BYTE aAIAktiv[16];
  SHORT aAIRange[16];
  SHORT aAIGain[16];
  SHORT aAIDifferential[16];
  SHORT aAIZChannel[16];
  SHORT nAnzahlKanaele;
  SHORT nBreiteColChannels, nBreiteColName, nBreiteColAktiv, nBreiteColRange, nBreiteColGain, nBreiteColZChannel,
      nBreiteColDifferential;
};

struct TAOParameters {
  TName30 aAOName[2];
  SHORT aAORange[2];
  SHORT nAktiverKanal;
};

struct TDIParameters {
  TName30 aDIName[8];
  SHORT nListPosition;
  BYTE fBitWeise;
  SHORT nPortNummer;
};

struct TDOParameters {
  TName30 aDOName[8];
  SHORT nListPosition;
  BYTE fBitWeise;
  SHORT nPortNummer;
  SHORT nInitWert;
};

#pragma pack(pop)

static_assert(sizeof(TRGParameters) == 12 && sizeof(TLockParameters) == 20);
static_assert(sizeof(THSAIParameters) == 707);
static_assert(offsetof(THSAIParameters, rSchwelle) == 9 && offsetof(THSAIParameters, lOffset) == 33);
static_assert(offsetof(THSAIParameters, aHSAIName) == 37 && offsetof(THSAIParameters, HSAIList) == 533);
static_assert(offsetof(THSAIParameters, nRGMode) == 693 && offsetof(THSAIParameters, rRGFrequenz) == 695);
static_assert(offsetof(THSAIParameters, nSchuesse) == 703 && offsetof(THSAIParameters, bSpannerOn) == 705);
static_assert(sizeof(TAIParameters) == 656 && offsetof(TAIParameters, aAIAktiv) == 496);
static_assert(offsetof(TAIParameters, aAIRange) == 512 && offsetof(TAIParameters, aAIZChannel) == 608);
static_assert(offsetof(TAIParameters, nAnzahlKanaele) == 640);
static_assert(sizeof(TAOParameters) == 68 && offsetof(TAOParameters, nAktiverKanal) == 66);
static_assert(sizeof(TDIParameters) == 253 && sizeof(TDOParameters) == 255);

// Block types.
enum : LONG {
  kTypeHSAI = 5000,
  kTypeAO = 5001,
  kTypeDI = 5002,
  kTypeDO = 5003,
  kTypeAI = 5004,
  kTypeRG = 5005,
  kTypeLock = 5006,
};

// The base of the seven block types: the unit the block uses and the first
// section of its record. The framework drives a block through TOBlock's
// operations; Process runs on the frame the framework locked.
class TEdasBlock : public ::TOBlock {
 public:
  explicit TEdasBlock(LONG type) { m_nType = type; }
  TEdasBlock(const TEdasBlock&) = delete;
  TEdasBlock& operator=(const TEdasBlock&) = delete;

  TEdasName sgConnectedEdas;
  TEdas* ConnectedEdas = nullptr;
  HWND hBlockWnd = nullptr;

  // The block's dialog; true when it was confirmed.
  virtual bool ShowDialog() = 0;
  void EditParameters() final { ShowDialog(); }
  // The port text of the type, and its pin counts.
  void PortInfo(char* buffer) final;
  LONG SaveRecord(HFILE file) override;
  // 1 when the record was read whole; 0 when it ended early or did not fit
  // (the fields read so far stay).
  LONG LoadRecord(HFILE file) override;
  LONG_PTR Start() override { return 1; }
  LONG Stop() override { return 1; }
  // Every connected input holds a packet and every connected output slot
  // is free.
  BOOL InputsReady(const TAcqSimFrame* frame) const final;
  // The scheduler's task type of the block, 0 for blocks outside it.
  virtual SHORT TaskKind() const { return 0; }
  // Whether the unit can serve the block in this run; a refused block gets
  // no unit (the reason was reported).
  virtual bool Admit(TEdas& /*unit*/) { return true; }
  // Whether a restored record can run at all; false (after telling the
  // user why) refuses the block.
  virtual bool RecordUsable() const { return true; }

  int nEdasIndex() const;

 protected:
  // A length-led section: the word, then at most `size` bytes into the
  // field; bytes the word names beyond the field are passed over.
  static bool ReadSection(TORecordReader& reader, void* field, size_t size);
  static void WriteSection(TORecordWriter& writer, WORD word, const void* field, size_t size);
  // The base section, then one length-led section of the record.
  LONG SaveWithRecord(HFILE file, const void* record, size_t size);
  LONG LoadWithRecord(HFILE file, void* record, size_t size);
  // A new packet of the host placed in output slot 0 (null when the host
  // has none).
  static HGLOBAL NewOutput(TAcqSimFrame* frame, long long values);
};

class TRGBlock : public TEdasBlock {
 public:
  TRGBlock() : TEdasBlock(kTypeRG) {}
  TRGParameters Parameters{};
  bool ShowDialog() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG_PTR Start() override;
  LONG Stop() override;
};

class TLockBlock : public TEdasBlock {
 public:
  TLockBlock() : TEdasBlock(kTypeLock) {}
  TLockParameters Parameters{};
  bool ShowDialog() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG_PTR Start() override;
  LONG Stop() override;

 private:
  void Calls(LONG lock);
};

// The buffer display of a high-speed block: a small window of its own, here
// its model (gauge, status label, colours, geometry, visibility).
enum TColor : DWORD { clBtnFace = 0x8000000F, clYellow = 0x00FFFF, clRed = 0x0000FF, clAqua = 0xFFFF00, clNavy = 0x800000 };
struct TEdasSpanner {
  BYTE nKind = 3;
  LONG nProgress = 0;  // gauge, percent
  DWORD formColor = clBtnFace;
  DWORD gaugeColor = clBtnFace;
  DWORD labelColor = clBtnFace;
  std::string label = "Running";
  SHORT left = 200, top = 200, width = 200, height = 200;
  bool visible = false;
  LONG PaketFortschritt = 0;
  // Layout of the parts in the client area (pixels) and the font sizes.
  struct TBounds {
    int left = 0, top = 0, width = 0, height = 0;
  };
  TBounds BevelFormular, GaugeBounds, BevelRunning, LabelBounds;
  int nGaugeFontSize = 20, nLabelFontSize = 12;
  void StatusAnzeige(WORD status, SHORT trigger);
  // A new client size: the window keeps a least size, the parts follow it.
  void Resize(int clientWidth, int clientHeight);
};

class THSAIBlock : public TEdasBlock {
 public:
  THSAIBlock();
  double rFaktor = 0;
  TEdasSpanner EdasSpanner;
  THSAIParameters Parameters{};

  bool ShowDialog() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG_PTR Start() override;
  LONG Stop() override;
  LONG Process(TAcqSimFrame* frame) override;
  SHORT TaskKind() const override { return kTaskHSAI; }
  bool Admit(TEdas& unit) override;
  bool RecordUsable() const override;
  void SpannerShow() { EdasSpanner.visible = Parameters.bSpannerOn == 1; }
  void SpannerGet();
  void SpannerSet();

 private:
  void Transfer(TAcqSimFrame* frame);
};

class TAIBlock : public TEdasBlock {
 public:
  TAIBlock();
  TAIParameters Parameters{};
  bool ShowDialog() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG_PTR Start() override;
  LONG Process(TAcqSimFrame* frame) override;
  SHORT TaskKind() const override { return kTaskAI; }
  bool Admit(TEdas& unit) override;

 private:
  void Transfer(TAcqSimFrame* frame);
};

class TAOBlock : public TEdasBlock {
 public:
  TAOBlock() : TEdasBlock(kTypeAO) {}
  TAOParameters Parameters{};
  bool ShowDialog() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG_PTR Start() override;
  LONG Process(TAcqSimFrame* frame) override;
  SHORT TaskKind() const override { return kTaskAO; }

 private:
  void Transfer(TAcqSimFrame* frame);
  bool m_bTooLongShown = false;
};

class TDIBlock : public TEdasBlock {
 public:
  TDIBlock() : TEdasBlock(kTypeDI) {}
  TDIParameters DIParameters{};
  bool ShowDialog() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG_PTR Start() override;
  LONG Process(TAcqSimFrame* frame) override;
  SHORT TaskKind() const override { return kTaskDI; }
  bool Admit(TEdas& unit) override;

 protected:
  bool SaveDI(TORecordWriter& w);
  bool LoadDI(TORecordReader& r);

 private:
  void Transfer(TAcqSimFrame* frame);
};

class TDOBlock : public TDIBlock {
 public:
  TDOBlock() { m_nType = kTypeDO; }
  TDOParameters DOParameters{};
  bool ShowDialog() override;
  LONG SaveRecord(HFILE file) override;
  LONG LoadRecord(HFILE file) override;
  LONG_PTR Start() override;
  LONG Process(TAcqSimFrame* frame) override;
  SHORT TaskKind() const override { return kTaskDO; }

 private:
  // The input packet's word into the port's output data; then, when the
  // unit wrote it, the packet back to the host.
  void TakeInput(const TAcqSimFrame* frame);
  void FreeTakenInput(TAcqSimFrame* frame);
};

// The values of a high-speed packet: n raw words of the unit at the range
// of the first channel (4: signed, 1: unsigned) divided by the factor;
// false (nothing written) for another range.
bool ScaleHighSpeed(const SHORT* raw, LONG n, SHORT range, double factor, float* out);
// The values of an analog-input packet: scan by scan the channels in use
// of the unit's 16-channel scans; the number of values written.
LONG ScaleSingleReads(const SHORT* buffer, LONG scans, const TAIParameters& p, float* out);

// A block of the type, or null for a type outside 5000 to 5006.
TEdasBlock* CreateBlock(LONG type);
// The texts of a type (GetInfo items 2 to 4); empty for a type outside.
const char* LongName(LONG type);
const char* ShortName(LONG type);
const char* PortText(LONG type);
// The digital blocks (input and output) a unit serves: its port list holds
// two entries.
constexpr int kMaxDigitalBlocks = 2;

}  // namespace edas
