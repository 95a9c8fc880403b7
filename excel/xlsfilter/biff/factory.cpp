// Reading records back: the record factory, records of other ids and the
// table of record names.
#include <biff8/records.h>

#include <map>
#include <memory>
#include <new>

namespace BIFF8 {
namespace {

const RecordLayout kUnknown = {0xFFFF, "UNKNOWN", 0, nullptr, 0};

const std::map<uint16_t, const char*>& Names() {
  static const std::map<uint16_t, const char*> names = {
      {0x0000, "DIMENSIONS"}, {0x0001, "BLANK"}, {0x0002, "INTEGER"}, {0x0003, "NUMBER"}, {0x0004, "LABEL"},
      {0x0005, "BOOLERR"}, {0x0006, "FORMULA"}, {0x0007, "STRING"}, {0x0008, "ROW"}, {0x0009, "BOF"},
      {0x000A, "EOF"}, {0x000B, "INDEX"}, {0x000C, "CALCCOUNT"}, {0x000D, "CALCMODE"}, {0x000E, "PRECISION"},
      {0x000F, "REFMODE"}, {0x0010, "DELTA"}, {0x0011, "ITERATION"}, {0x0012, "PROTECT"}, {0x0013, "PASSWORD"},
      {0x0014, "HEADER"}, {0x0015, "FOOTER"}, {0x0016, "EXTERNCOUNT"}, {0x0017, "EXTERNSHEET"}, {0x0018, "NAME"},
      {0x0019, "WINDOWPROTECT"}, {0x001A, "VERTICALPAGEBREAKS"}, {0x001B, "HORIZONTALPAGEBREAKS"},
      {0x001C, "NOTE"}, {0x001D, "SELECTION"}, {0x001E, "FORMAT"}, {0x001F, "BUILTINFMTCOUNT"},
      {0x0020, "COLUMNDEFAULT"}, {0x0021, "ARRAY"}, {0x0022, "DATEMODE"}, {0x0023, "EXTERNNAME"},
      {0x0024, "COLWIDTH"}, {0x0025, "DEFAULTROWHEIGHT_BIFF2"}, {0x0026, "LEFTMARGIN"}, {0x0027, "RIGHTMARGIN"},
      {0x0028, "TOPMARGIN"}, {0x0029, "BOTTOMMARGIN"}, {0x002A, "PRINTHEADERS"}, {0x002B, "PRINTGRIDLINES"},
      {0x002F, "FILEPASS"}, {0x0031, "FONT"}, {0x0036, "TABLE"}, {0x0037, "TABLE2"}, {0x003C, "CONTINUE"},
      {0x003D, "WINDOW1"}, {0x003E, "WINDOW2"}, {0x0040, "BACKUP"}, {0x0041, "PANE"}, {0x0042, "CODEPAGE"},
      {0x0043, "XF"}, {0x0044, "IXFE"}, {0x0045, "EFONT"}, {0x0051, "DCONREF"}, {0x0055, "DEFCOLWIDTH"},
      {0x0056, "BUILTINFMTCOUNT"}, {0x0059, "XCT"}, {0x005A, "CRN"}, {0x005B, "FILESHARING"},
      {0x005C, "WRITEACCESS"}, {0x005E, "UNCALCED"}, {0x005F, "SAVERECALC"}, {0x0063, "OBJECTPROTECT"},
      {0x007D, "COLINFO"}, {0x0080, "GUTS"}, {0x0081, "WSBOOL"}, {0x0082, "GRIDSET"}, {0x0083, "HCENTER"},
      {0x0084, "VCENTER"}, {0x0085, "BOUNDSHEET"}, {0x0086, "WRITEPROT"}, {0x008C, "COUNTRY"},
      {0x008D, "HIDEOBJ"}, {0x008E, "SHEETSOFFSET"}, {0x008F, "SHEETHDR"}, {0x0090, "SORT"}, {0x0092, "PALETTE"},
      {0x0099, "STANDARDWIDTH"}, {0x009C, "FNGROUPCOUNT"}, {0x00A0, "SCL"}, {0x00A1, "SETUP"},
      {0x00BC, "SHRFMLA"}, {0x00BD, "MULRK"}, {0x00BE, "MULBLANK"}, {0x00C1, "MMS"}, {0x00D6, "RSTRING"},
      {0x00D7, "DBCELL"}, {0x00DA, "BOOKBOOL"}, {0x00DD, "SCENPROTECT"}, {0x00E0, "XF"},
      {0x00E1, "INTERFACEHDR"}, {0x00E2, "INTERFACEEND"}, {0x00E5, "MERGEDCELLS"}, {0x00E9, "BITMAP"},
      {0x00EB, "MSODRAWINGGROUP"}, {0x00EC, "MSODRAWING"}, {0x00ED, "MSODRAWINGSELECTION"}, {0x00FC, "SST"},
      {0x00FD, "LABELSST"}, {0x00FF, "EXTSST"}, {0x013D, "TABID"}, {0x015F, "LABELRANGES"},
      {0x0160, "USESELFS"}, {0x0161, "DSF"}, {0x01AE, "SUPBOOK"}, {0x01AF, "PROT4REV"}, {0x01B0, "CONDFMT"},
      {0x01B2, "DVAL"}, {0x01B7, "REFRESHALL"}, {0x01B8, "HLINK"}, {0x01BC, "PROT4REVPASS"}, {0x01BE, "DV"},
      {0x0200, "DIMENSIONS"}, {0x0201, "BLANK"}, {0x0203, "NUMBER"}, {0x0204, "LABEL"}, {0x0205, "BOOLERR"},
      {0x0206, "FORMULA"}, {0x0207, "STRING"}, {0x0208, "ROW"}, {0x0209, "BOF"}, {0x020B, "INDEX"},
      {0x0218, "NAME"}, {0x0221, "ARRAY"}, {0x0223, "EXTERNNAME"}, {0x0225, "DEFAULTROWHEIGHT"},
      {0x0231, "FONT"}, {0x023E, "WINDOW2"}, {0x0243, "XF"}, {0x027E, "RK"}, {0x0293, "STYLE"},
      {0x0406, "FORMULA"}, {0x0409, "BOF"}, {0x041E, "FORMAT"}, {0x0443, "XF"}, {0x0800, "QUICKTIP"},
      {0x0809, "BOF"}, {0x0862, "SHEETLAYOUT"}, {0x0867, "SHEETPROTECTION"}, {0x0868, "RANGEPROTECTION"},
  };
  return names;
}

using Creator = ToRecord* (*)();
std::map<uint16_t, Creator>& Factory() {
  static std::map<uint16_t, Creator> factory;
  return factory;
}

template <class T>
ToRecord* Create() {
  return new T();
}

uint16_t IdOf(const uint8_t* dump) { return static_cast<uint16_t>(dump[0] | (dump[1] << 8)); }

}  // namespace

const char* RecordNameGet(uint16_t id) {
  auto it = Names().find(id);
  return it == Names().end() ? "UNKNOWN" : it->second;
}

void RecordFactoryInit() {
  auto& f = Factory();
  if (!f.empty()) return;
  f = {{0x0040, Create<ToRecordBackup>},       {0x0809, Create<ToRecordBof>},
       {0x00DA, Create<ToRecordBookBool>},     {0x0085, Create<ToRecordBoundSheet>},
       {0x0042, Create<ToRecordCodePage>},     {0x0022, Create<ToRecordDateMode>},
       {0x00D7, Create<ToRecordDbCell>},       {0x0200, Create<ToRecordDimensions>},
       {0x0161, Create<ToRecordDsf>},          {0x000A, Create<ToRecordEof>},
       {0x00FF, Create<ToRecordExtSst>},       {0x009C, Create<ToRecordFnGroupCount>},
       {0x0031, Create<ToRecordFont>},         {0x041E, Create<ToRecordFormat>},
       {0x008D, Create<ToRecordHideObj>},      {0x020B, Create<ToRecordIndex>},
       {0x00E2, Create<ToRecordInterfaceEnd>}, {0x00E1, Create<ToRecordInterfaceHdr>},
       {0x0204, Create<ToRecordLabel>},        {0x00FD, Create<ToRecordLabelSst>},
       {0x00C1, Create<ToRecordMms>},          {0x0203, Create<ToRecordNumber>},
       {0x000E, Create<ToRecordPrecision>},    {0x01AF, Create<ToRecordProt4Rev>},
       {0x01BC, Create<ToRecordProt4RevPass>}, {0x0012, Create<ToRecordProtect>},
       {0x0013, Create<ToRecordPassword>},     {0x01B7, Create<ToRecordRefreshAll>},
       {0x0208, Create<ToRecordRow>},          {0x00FC, Create<ToRecordSst>},
       {0x0293, Create<ToRecordStyle>},        {0x013D, Create<ToRecordTabId>},
       {0x003D, Create<ToRecordWindow1>},      {0x023E, Create<ToRecordWindow2>},
       {0x0019, Create<ToRecordWindowProtect>}, {0x005C, Create<ToRecordWriteAccess>},
       {0x00E0, Create<ToRecordXf>}};
}

ToRecord* RecordCreate(uint16_t id) {
  RecordFactoryInit();
  auto it = Factory().find(id);
  return it == Factory().end() ? new ToRecordUnknown() : it->second();
}

// ---------------------------------------------------------------------------

ToRecordUnknown::ToRecordUnknown() : ToRecord(kUnknown, 0) { Names(); }

const uint8_t* ToRecordUnknown::puchDumpGet() const {
  if (empty_) throw ToException("ToRecordUnknown::puchDumpGet", "You didn't call NameSet yet!");
  return ToRecord::puchDumpGet();
}

size_t ToRecordUnknown::stDumpSizeGet() const {
  if (empty_) throw ToException("ToRecordUnknown::stDumpSizeGet", "You didn't call NameSet yet!");
  return ToRecord::stDumpSizeGet();
}

void ToRecordUnknown::FromDumpInit(const uint8_t* dump, size_t size) {
  Clear();
  if (dump == nullptr || size < 4) throw ToException("ToRecordUnknown::FromDumpInit", "Wrong dump size!");
  Resize(size - 4, 0);
  memcpy(const_cast<uint8_t*>(ToRecord::puchDumpGet()), dump, size);
  empty_ = false;
}

const char* ToRecordUnknown::szRecordNameGet() const {
  if (empty_) throw ToException("ToRecordUnknown::szRecordNameGet", "You didn't call NameSet yet!");
  return RecordNameGet(IdOf(ToRecord::puchDumpGet()));
}

XML::ToElement ToRecordUnknown::ElementGet() const {
  const uint8_t* dump = puchDumpGet();
  XML::ToElement root(szRecordNameGet());
  root.AttributeAdd("id", HexText(IdOf(dump)));
  root.AttributeAdd("size", HexText(static_cast<uint16_t>(dump[2] | (dump[3] << 8))));
  return root;
}

void ToRecordUnknown::DataSet(const uint8_t* data, size_t size) {
  uint16_t id = empty_ ? 0xFFFF : IdOf(ToRecord::puchDumpGet());
  Resize(size, 0);
  uint8_t* dump = Body() - 4;
  dump[0] = static_cast<uint8_t>(id);
  dump[1] = static_cast<uint8_t>(id >> 8);
  if (size > 0) memcpy(Body(), data, size);
  empty_ = false;
}

size_t ToRecordUnknown::DataGet(uint8_t* buffer) const {
  size_t n = stDumpSizeGet() - 4;
  if (buffer && n > 0) memcpy(buffer, Body(), n);
  return n;
}

void ToRecordUnknown::Clear() {
  Resize(0, 0);
  empty_ = true;
}

void ToRecordUnknown::IdReset() {
  if (empty_) return;
  uint8_t* dump = Body() - 4;
  dump[0] = 0xFF;
  dump[1] = 0xFF;
}

// ---------------------------------------------------------------------------

ToRecord* ToRecord::Restore(IStream* stream) {
  auto seek = [&](LONGLONG move, DWORD origin, ULARGE_INTEGER* at) {
    LARGE_INTEGER m;
    m.QuadPart = move;
    if (FAILED(stream->Seek(m, origin, at))) throw ToException("ToRecord::Restore", "Failed to move in the stream!");
  };
  auto read = [&](void* into, ULONG n) {
    ULONG got = 0;
    if (FAILED(stream->Read(into, n, &got))) return ULONG{0};
    return got;
  };
  ULARGE_INTEGER start;
  seek(0, STREAM_SEEK_CUR, &start);
  uint8_t header[4];
  if (read(header, 4) < 4) throw ToException("ToRecord::Restore", "Failed to read record ID and length!");
  // The pieces: the record, then every CONTINUE right behind it. Each piece
  // counted has its header in the stream, so the total follows the bytes.
  std::vector<uint16_t> pieces;
  size_t total = 0;
  uint8_t next[4] = {header[0], header[1], header[2], header[3]};
  for (;;) {
    uint16_t length = static_cast<uint16_t>(next[2] | (next[3] << 8));
    pieces.push_back(length);
    total += length;
    seek(length, STREAM_SEEK_CUR, nullptr);
    if (read(next, 4) < 4 || IdOf(next) != kContinueId) break;
  }
  seek(static_cast<LONGLONG>(start.QuadPart), STREAM_SEEK_SET, nullptr);
  std::unique_ptr<ToRecord> record(RecordCreate(IdOf(header)));
  try {
    std::vector<uint8_t> buffer;
    try {
      buffer.resize(total + 4);
    } catch (const std::bad_alloc&) {
      throw ToException("ToRecord::Restore", "Failed to allocate necessary room for the record!");
    }
    memcpy(buffer.data(), header, 4);
    size_t at = 4;
    for (uint16_t length : pieces) {
      uint8_t skip[4];
      if (read(skip, 4) < 4 || read(buffer.data() + at, length) < length)
        throw ToException("ToRecord::Restore", "Failed to read record data!");
      at += length;
    }
    record->FromDumpInit(buffer.data(), buffer.size());
  } catch (const ToException&) {
    throw;
  } catch (...) {
    throw ToException("ToRecord::Restore", "Unknown exception!");
  }
  return record.release();
}

}  // namespace BIFF8
