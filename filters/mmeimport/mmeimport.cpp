#include "mmeimport.h"

#include <host/hostdata.h>
#include <host/hostmsg.h>
#include <host/hostplug.h>
#include <kelframe/helpers.h>
#include <kelframe/msgsession.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "mmeformat.h"

namespace mme {

namespace {

// Lines of at most this many characters have no key: main file, channel list.
constexpr size_t kMainNoKeyLength = 28;
constexpr size_t kListNoKeyLength = 27;
constexpr size_t kRefTextLength = 35;  // customer test reference, pre-filter type
// Consecutive missing channel files after which the rest of the list is
// taken as missing without looking for each file.
constexpr LONG kMaxMissingInARow = 1000;

// Attribute numbers of the data set's global texts.
constexpr LONG kAttrSignInstr = 11;
constexpr LONG kAttrChannelCount = 12;
constexpr LONG kAttrCustomerRef = 6;
constexpr LONG kAttrTitle = 7;

// Main-file keys and the global attribute each one sets.
struct TMainKey {
  std::string sKey;
  LONG lIndex;
};

const std::vector<TMainKey>& MainKeys() {
  static const std::vector<TMainKey> keys = [] {
    std::vector<TMainKey> k = {
        {"Laboratory name", 0},
        {"Laboratory contact name", 1},
        {"Laboratory contact phone", 2},
        {"Laboratory contact fax", 3},
        {"Customer name", 4},
        {"Laboratory test ref. number", 5},
        {"Customer test ref. number", kAttrCustomerRef},
        {"Title", kAttrTitle},
        {"Medium No./number of media", 8},
        {"Type of the test", 9},
        {"Date of the test", 10},
        {"Data format edition number", 13},
        {"Number of test objects", 19},
    };
    const char* perObject[5] = {"Name of test object %d", "Velocity test object %d", "Mass test object %d",
                                "Driver position object %d", "Impact side test object %d"};
    for (int obj = 1; obj <= 9; ++obj)
      for (int f = 0; f < 5; ++f) {
        char key[40];
        std::snprintf(key, sizeof key, perObject[f], obj);
        k.push_back({key, 20 + 5 * (obj - 1) + f});
      }
    return k;
  }();
  return keys;
}

LONG MainKeyIndex(std::string_view key) {
  for (const TMainKey& k : MainKeys())
    if (KeyEquals(key, k.sKey)) return k.lIndex;
  return -1;
}

std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// What one channel file's header says about its channel.
struct TChannelHeader {
  bool bHaveSamples = false;
  LONG lSamples = 0;
  LONG lTestObject = 0;
  std::string sPreFilter;
  double dAmplitudeClass;
  double dSamplingInterval;
  double dFirstSampleTime;
  double dMaximum;
  double dMaximumTime;
  double dMinimum;
  double dMinimumTime;
  LONG lBitResolution = 0;
  std::string sUnit;
  std::string sName;
  std::string sCode;
};

// The channel-file header keys and the field each fills: the count of
// samples, a whole number, a number ("NOVALUE" the gap marker), a text or
// a text cut to the reference length.
struct TChannelKey {
  enum eKind { eSAMPLES, eLONG, eDOUBLE, eTEXT, eREFTEXT };
  const char* szKey;
  eKind kind;
  LONG TChannelHeader::*pLong = nullptr;
  double TChannelHeader::*pDouble = nullptr;
  std::string TChannelHeader::*pText = nullptr;
};

constexpr TChannelKey Long(const char* key, LONG TChannelHeader::*field) {
  return {key, TChannelKey::eLONG, field};
}
constexpr TChannelKey Double(const char* key, double TChannelHeader::*field) {
  return {key, TChannelKey::eDOUBLE, nullptr, field};
}
constexpr TChannelKey Text(const char* key, std::string TChannelHeader::*field,
                           TChannelKey::eKind kind = TChannelKey::eTEXT) {
  return {key, kind, nullptr, nullptr, field};
}

const TChannelKey kChannelKeys[] = {
    {"Number of samples", TChannelKey::eSAMPLES},
    Long("Test object number", &TChannelHeader::lTestObject),
    Text("Pre-filter type", &TChannelHeader::sPreFilter, TChannelKey::eREFTEXT),
    Double("Channel amplitude class", &TChannelHeader::dAmplitudeClass),
    Double("Sampling interval", &TChannelHeader::dSamplingInterval),
    Double("Time of first sample", &TChannelHeader::dFirstSampleTime),
    Double("First global maximum value", &TChannelHeader::dMaximum),
    Double("Time of maximum value", &TChannelHeader::dMaximumTime),
    Double("First global minimum value", &TChannelHeader::dMinimum),
    Double("Time of minimum value", &TChannelHeader::dMinimumTime),
    Long("Bit resolution", &TChannelHeader::lBitResolution),
    Text("Unit", &TChannelHeader::sUnit),
    Text("Name of the channel", &TChannelHeader::sName),
    Text("Channel code", &TChannelHeader::sCode),
};

// Fills the field of the key from the raw value and its host text.
void ApplyChannelKey(const TChannelKey& key, TChannelHeader& ch, std::string_view raw, const std::string& text,
                     double noValue) {
  switch (key.kind) {
    case TChannelKey::eSAMPLES:
      ch.bHaveSamples = ReadCount(raw, &ch.lSamples) && ch.lSamples >= 0;
      break;
    case TChannelKey::eLONG:
      ch.*key.pLong = ReadLong(raw);
      break;
    case TChannelKey::eDOUBLE:
      ch.*key.pDouble = IsNoValueText(raw) ? noValue : ReadDouble(raw);
      break;
    case TChannelKey::eTEXT:
      ch.*key.pText = text;
      break;
    case TChannelKey::eREFTEXT:
      ch.*key.pText = Cut(text, kRefTextLength);
      break;
  }
}

class ToMmeImport {
 public:
  void Run(const char* szFullName);

 private:
  // Each step answers 0 or the message number; m_sErrorText is the text
  // that goes with the message.
  WORD ParseMain(ToLineReader& reader);
  WORD ParseChannelList(ToLineReader& reader);
  WORD ParseChannel(ToLineReader& reader);
  WORD OpenNonEmpty(ToLineReader& reader, const std::string& name);
  WORD CheckNonEmpty(ToLineReader& reader);
  void Report(WORD nMessage, const std::string& text);

 public:
  // Ends an import that was cut short with message nMessage (with the name
  // of the file being read): unregisters and empties the dynamic
  // variables, closes what is open.
  void Abort(WORD nMessage);

 private:
  bool m_bProgress = false;
  bool m_bCursor = false;
  HCURSOR m_hOldCursor = nullptr;

  // The message module, open while Run runs.
  std::optional<kelframe::MessageSession> m_messages;
  double m_dNoValue = 0.0;
  LONG m_lChannelCount = 0;
  LONG m_lChannelIndex = 0;
  LONG m_lLastChannel = 0;
  std::string m_sCustomerRef;
  std::string m_sErrorText;
};

// The separator of the host's own paths (the last character of its
// program folder), for the names of a main file given without a folder.
char HostSeparator() {
  char folder[MAX_PATH] = {};
  KelDirectoryGet(folder, sizeof folder, 0);
  const size_t n = std::strlen(folder);
  return n > 0 && (folder[n - 1] == '/' || folder[n - 1] == '\\') ? folder[n - 1] : '\\';
}

void ToMmeImport::Report(WORD nMessage, const std::string& text) {
  if (m_messages) m_messages->Error(nMessage, text);
}

WORD ToMmeImport::OpenNonEmpty(ToLineReader& reader, const std::string& name) {
  m_sErrorText = name;
  if (!reader.Open(name.c_str())) return eMsgFileOpen;
  return CheckNonEmpty(reader);
}

WORD ToMmeImport::CheckNonEmpty(ToLineReader& reader) {
  bool error = false;
  if (reader.IsEmpty(&error)) return eMsgFileEmpty;
  return error ? eMsgFileFormat : 0;
}

// Hands every header line to onLine, up to the first line without a key or
// the end of the file; blank lines are passed over. 0, or the format
// message on a read error.
template <class OnLine>
WORD ForEachKeyLine(ToLineReader& reader, size_t noKeyLength, OnLine onLine) {
  std::string_view line;
  for (;;) {
    ToLineReader::eResult r = reader.Next(&line);
    if (r == ToLineReader::eERROR) return eMsgFileFormat;
    if (r == ToLineReader::eEND) return 0;
    if (IsBlank(line)) continue;
    THeaderLine h = SplitHeaderLine(line, noKeyLength);
    if (h.key.empty()) return 0;
    onLine(h);
  }
}

WORD ToMmeImport::ParseMain(ToLineReader& reader) {
  const WORD error = ForEachKeyLine(reader, kMainNoKeyLength, [this](const THeaderLine& h) {
    std::string key = HostText(h.key);
    std::string value = HostText(h.value);
    LONG index = MainKeyIndex(h.key);
    if (index >= 0) {
      PropertySet(ePropAttributeValue, index, 0, value.c_str());
      PropertySet(ePropAttributeName, index, 0, key.c_str());
      if (index == kAttrTitle) PropertySet(ePropDataSetTitle, 0, 0, value.c_str());
      if (index == kAttrCustomerRef) m_sCustomerRef = Cut(value, kRefTextLength);
    }
    DynAddTestInfo(value, key);
  });
  if (error != 0) return error;
  PropertySet(ePropDataSetAuthor, 0, 0, "Qbx");
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[64];
  QbxSprintf(text, sizeof text, "%02d-%02d-%d", now.wMonth, now.wDay, now.wYear);
  PropertySet(ePropDataSetDate, 0, 0, text);
  QbxSprintf(text, sizeof text, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
  PropertySet(ePropDataSetTime, 0, 0, text);
  return 0;
}

WORD ToMmeImport::ParseChannelList(ToLineReader& reader) {
  std::string sign, instr;
  const WORD error = ForEachKeyLine(reader, kListNoKeyLength, [&](const THeaderLine& h) {
    if (KeyEquals(h.key, "Number of channels")) {
      m_lChannelCount = ReadLong(h.value);
      std::string value = HostText(h.value);
      std::string key = HostText(h.key);
      PropertySet(ePropAttributeValue, kAttrChannelCount, 0, value.c_str());
      PropertySet(ePropAttributeName, kAttrChannelCount, 0, key.c_str());
    } else if (KeyEquals(h.key, "Sign convention")) {
      sign = HostText(h.value);
    } else if (KeyEquals(h.key, "Instrumentation standard")) {
      instr = HostText(h.value);
    }
  });
  if (error != 0) return error;
  DynAddTestInfo(sign, "Sign convention");
  std::string both = sign + "/" + instr;
  PropertySet(ePropAttributeValue, kAttrSignInstr, 0, both.c_str());
  PropertySet(ePropAttributeName, kAttrSignInstr, 0, "Sign convent/Instr.Standard");
  DynAddTestInfo(instr, "Instrumentation standard");
  return 0;
}

WORD ToMmeImport::ParseChannel(ToLineReader& reader) {
  TChannelHeader ch;
  ch.dAmplitudeClass = ch.dSamplingInterval = ch.dFirstSampleTime = m_dNoValue;
  ch.dMaximum = ch.dMaximumTime = ch.dMinimum = ch.dMinimumTime = m_dNoValue;

  // Header lines up to the first value line.
  DynBeginChannel();
  std::string_view line;
  for (;;) {
    ToLineReader::eResult r = reader.Next(&line);
    if (r != ToLineReader::eLINE) {
      DynEndChannel();
      return eMsgFileFormat;  // a read error, or the file ends before its values
    }
    if (IsValueLine(line)) break;
    if (IsBlank(line)) continue;
    THeaderLine h = SplitHeaderLine(line, 0);
    if (h.key.empty()) {
      DynEndChannel();
      return eMsgFileFormat;
    }
    std::string value = HostText(h.value);
    for (const TChannelKey& key : kChannelKeys) {
      if (KeyEquals(h.key, key.szKey)) {
        ApplyChannelKey(key, ch, h.value, value, m_dNoValue);
        break;
      }
    }
    DynAddChannelLine(value, HostText(h.key));
  }
  DynEndChannel();
  // Without a usable number of samples the channel's size is unknown.
  if (!ch.bHaveSamples) return eMsgFileFormat;

  // A header may announce more samples than the file holds: the channel is
  // made for no more values than the rest of the file can carry (the line
  // at hand, then at least one byte a line).
  const unsigned long long room = 1 + reader.BytesLeft();
  const LONG lRows = room < static_cast<unsigned long long>(ch.lSamples) ? static_cast<LONG>(room) : ch.lSamples;

  // The channel and its header record.
  LONG channel = lChnCreate(Cut(ch.sCode, 16).c_str(), lRows, 1, m_lLastChannel);
  if (channel < 1) return eMsgChannelCreate;
  TChnHeader header{};
  header.lSize = kChnHeaderSize;
  KelStrCopy(header.szName, ch.sCode.c_str());
  KelStrCopy(header.szComment, ch.sName.c_str());
  KelStrCopy(header.szUnit, ch.sUnit.c_str());
  header.lDateFlag = 0;
  ChnHeaderSet(channel, &header);
  LONG one = 1;
  PropertySet(ePropChnImported, channel, 0, &one);
  m_lLastChannel = channel;

  // Its properties.
  LONG zero = 0;
  PropertySet(ePropChnTexts, channel, 0, m_sCustomerRef.c_str());
  PropertySet(ePropChnLongs, channel, 0, &ch.lTestObject);
  PropertySet(ePropChnTexts, channel, 1, ch.sPreFilter.c_str());
  PropertySet(ePropChnDoubles, channel, 0, &ch.dAmplitudeClass);
  PropertySet(ePropChnDoubles, channel, 1, &ch.dSamplingInterval);
  PropertySet(ePropChnDoubles, channel, 2, &ch.dFirstSampleTime);
  PropertySet(ePropChnUnsettled, channel, 0, &zero);
  PropertySet(ePropChnMaximum, channel, 0, &ch.dMaximum);
  PropertySet(ePropChnDoubles, channel, 3, &ch.dMaximumTime);
  PropertySet(ePropChnMinimum, channel, 0, &ch.dMinimum);
  PropertySet(ePropChnDoubles, channel, 4, &ch.dMinimumTime);
  PropertySet(ePropChnLongs, channel, 1, &ch.lBitResolution);
  PropertySet(ePropChnUnit, channel, 0, ch.sUnit.c_str());
  PropertySet(ePropChnComment, channel, 0, ch.sName.c_str());
  PropertySet(ePropChnCode, channel, 0, ch.sCode.c_str());

  // The values: at most the number of samples, starting with the line that
  // ended the header; a gap ("NOVALUE") keeps its row with the gap marker.
  TStatistics stats{};
  stats.lSize = kStatisticsSize;
  StatisticsInit(&stats);
  LONG rows = 0;
  WORD result = 0;
  while (rows < lRows) {
    double value;
    eValueKind kind = ReadValueLine(line, &value);
    if (kind == eValueKind::eMALFORMED) {
      // The line ends this channel's values; the user learns where, and the
      // other channel files are still read.
      char where[32];
      QbxSprintf(where, sizeof where, " (Zeile %ld)", static_cast<long>(reader.LineNumber()));
      Report(eMsgValueMalformed, m_sErrorText + where);
      break;
    }
    ++rows;
    if (kind == eValueKind::eNUMBER) {
      ChnValueSet(channel, rows, value);
      StatisticsAdd(value, &stats);
    } else {
      ChnValueSet(channel, rows, m_dNoValue);
      StatisticsAdd(m_dNoValue, &stats);  // the host counts the gap
    }
    if (rows == lRows) break;
    ToLineReader::eResult r = reader.Next(&line);
    if (r == ToLineReader::eERROR) {
      result = eMsgFileFormat;
      break;
    }
    if (r == ToLineReader::eEND || line.empty()) break;
  }
  TValueCount count{lRows, rows};
  ChnPropertyAccess(channel, eChnPropValueCountSet, sizeof count, &count);
  ChnStatisticsSet(channel, &stats);
  if (result != 0) return result;
  // Values that end early (the file cut short, an empty line, a line that
  // holds no number) keep the rows read; the user learns how many of the
  // announced ones they are.
  if (rows < ch.lSamples) {
    Report(eMsgShortData, ShortDataText(m_sErrorText, rows, ch.lSamples));
  }
  ++m_lChannelIndex;
  return 0;
}

void ToMmeImport::Abort(WORD nMessage) {
  Report(nMessage, m_sErrorText);
  DynVariables().DynUnRegister();
  if (m_bProgress) KelProgressEnd();
  m_bProgress = false;
  if (m_bCursor) SetCursor(m_hOldCursor);
  m_bCursor = false;
  m_messages.reset();
}

void ToMmeImport::Run(const char* szFullName) {
  DynVariables().DynUnRegister();
  m_hOldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  m_bCursor = true;

  m_messages.emplace(kMessageModule, kMessageGroup);
  if (!m_messages->IsOpen()) {
    m_messages.reset();
    SetCursor(m_hOldCursor);
    m_bCursor = false;
    MessageBox(hMsgrMainWindowGet(), "Initialization Error MME.DLL.", "MME", MB_OK | MB_ICONERROR);
    return;
  }
  NoValueGet(&m_dNoValue);

  auto pHeader = std::make_unique<TDataSetHeader>();
  pHeader->lSize = kDataSetHeaderSize;
  KelStrCopy(pHeader->szDateFormat, "#dd.mm.yyyy hh:nn:ss");
  pHeader->dGapValue = 9.9e34;
  pHeader->lReserved7655 = 0;
  DataSetHeaderSet(pHeader.get());
  pHeader.reset();

  WORD error = 0;
  {
    ToLineReader main;
    error = OpenNonEmpty(main, szFullName);
    if (error == 0) error = ParseMain(main);
  }
  ToDataSetNames names(szFullName, HostSeparator());
  if (error == 0) {
    ToLineReader list;
    error = OpenNonEmpty(list, names.ChannelList());
    if (error == 0) error = ParseChannelList(list);
  }
  if (error == 0) {
    m_lLastChannel = 0;
    KelProgressStart();
    m_bProgress = true;
    m_lChannelIndex = 0;
    LONG lastPercent = 0;
    std::string firstMissing;
    LONG missing = 0;
    LONG missingInARow = 0;
    for (LONG i = 1; i <= m_lChannelCount; ++i) {
      ToLineReader file;
      std::string name = names.ChannelFile(i);
      if (!file.Open(name.c_str())) {
        // Skipped; the user learns of it once, after the other channels.
        if (missing++ == 0) firstMissing = name;
        // Channel files are numbered without gaps: a list whose count runs
        // far beyond the files there is not searched to its end.
        if (++missingInARow >= kMaxMissingInARow) {
          missing += m_lChannelCount - i;
          break;
        }
        continue;
      }
      missingInARow = 0;
      m_sErrorText = name;
      error = CheckNonEmpty(file);
      if (error == 0) error = ParseChannel(file);
      if (error != 0) break;
      LONG percent = static_cast<LONG>(static_cast<long long>(i) * 100 / m_lChannelCount);
      if (percent != lastPercent) {
        KelProgressSet(percent);
        lastPercent = percent;
      }
    }
    if (missing > 0) {
      std::string text = firstMissing;
      if (missing > 1) text += " und " + std::to_string(missing - 1) + " weitere";
      Report(eMsgChannelMissing, text);
    }
  }

  if (error != 0) {
    Report(error, m_sErrorText);
    DynVariables().DynUnRegister();
  }
  if (m_bProgress) KelProgressEnd();
  m_bProgress = false;
  if (error == 0) DynVariables().DynRegister();
  SetCursor(m_hOldCursor);
  m_bCursor = false;
  m_messages.reset();
}

}  // namespace

void Import(const char* szFullName) {
  ToMmeImport import;
  // Out of memory on the way: nothing may reach the host; the import ends
  // as a failed one does, with its message and what was stored so far kept.
  try {
    import.Run(szFullName);
  } catch (const std::bad_alloc&) {
    import.Abort(eMsgNoMemory);
  } catch (...) {
    import.Abort(eMsgFileFormat);
  }
}

}  // namespace mme
