// hostdata: the in-memory data store. Strict on purpose: a write beyond a
// channel's capacity, a row below 1, a missing channel, a wrong record size
// or an unknown id is refused, not stored, and logged as a refusal, so that
// a plug-in's overrun shows in its tests.
#include "internal.h"

#include <host/hostdata.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hostsim {

// A view of the state's row vector, not an owner. Adding or erasing rows can move the vector's
// storage, so each such change has to be followed by PublishRows before the table is used again.
RowTable g_rowTable{nullptr, 0};

namespace {

// Rows the store readies with NoValue at a time ahead of the writes: a run
// that the writes then find in the cache.
constexpr size_t kReadyRows = 4096;

// After the table of value rows changed.
void PublishRows(State& s) { g_rowTable = RowTable{s.rows.data(), s.rows.size()}; }

// A channel larger than the host's limit is refused at creation.
constexpr LONG kMaxChannelValues = kChnMostValues;

// Clears what follows the terminator as well, so that no remains of a longer earlier text go out
// when the record is copied whole. With a field of 33 bytes and the text "abc", bytes 4 to 32 are
// zeroed. A text that fills the field leaves nothing to clear.
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  CopyBounded(text, field, N);
  if (text.size() < N) std::memset(field + text.size() + 1, 0, N - text.size() - 1);
}

// A field filled to its last byte has no terminator; the bound keeps the read inside the field.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

TDataSetHeader EmptyDataSet() {
  TDataSetHeader header;
  std::memset(&header, 0, sizeof header);
  header.lSize = kDataSetHeaderSize;
  header.dGapValue = kNoValue;
  return header;
}

// Drops what was derived from the rows: the range, the computed info block and the held summary.
// Code that changes values or the value count calls this after the change.
void InvalidateRange(StoredChannel* c) {
  c->view.range = TRangePair{kNoValue, kNoValue};
  c->infoComputed = false;
  HoldSummary(S(), c, false);
}

// A channel's number is its position plus one, and FindChannel relies on that, so channels behind
// a deleted one have to be numbered anew.
void Renumber() {
  auto& channels = S().channels;
  for (size_t i = 0; i < channels.size(); ++i) channels[i]->view.number = static_cast<LONG>(i + 1);
}

// The refusal is logged under the calling function's name. The size is checked before other fields
// are read, as they lie at fixed offsets in the record.
bool StatisticsRecordOk(const char* function, LONG channel, const TStatistics* statistics) {
  if (statistics == nullptr) {
    Refuse(function, channel, 0, "null statistics record");
    return false;
  }
  if (statistics->lSize != kStatisticsSize) {
    Refuse(function, channel, 0, "statistics record size " + std::to_string(statistics->lSize) + ", expected 28");
    return false;
  }
  return true;
}

// Cuts at the same length as the header field, so that the UTF-8 copy of a text says no more than
// the header does.
std::string FieldOf(const std::string& ansi, size_t limit) { return ansi.substr(0, limit); }

}  // namespace

// Rows are made with a pointer to their channel, so they are cleared, and the empty table
// published, before the channels are destroyed.
void ResetStore() {
  State& s = S();
  s.rows.clear();
  PublishRows(s);
  s.channels.clear();
  s.dataSet = EmptyDataSet();
  s.dataSetLabels.clear();
  s.dataSetProperties.clear();
  s.refusals.clear();
  s.aborts = 0;
  s.reservedBytes = 0;
}

// The row argument is also used for other positions: a register index, a comment line or a
// property id, depending on the function that refuses.
void Refuse(const char* function, LONG channel, LONG row, const std::string& reason) {
  S().refusals.push_back(StoreRefusal{function, channel, row, reason});
}

// Numbers count from 1; 0, negative numbers and those past the last channel give null. The
// channels are held by unique_ptr, so the pointer stays valid when others are added, until this
// channel is deleted.
StoredChannel* FindChannel(LONG number) {
  auto& channels = S().channels;
  if (number < 1 || static_cast<size_t>(number) > channels.size()) return nullptr;
  return channels[static_cast<size_t>(number - 1)].get();
}

// Decides how PropertySet reads the untyped value it is given: as a narrow text, a wide text,
// eight bytes or four. An id listed under the wrong kind would make it read the caller's memory in
// the wrong form.
PropertyKind PropertyKindOf(LONG id) {
  switch (id) {
    case ePropDataSetTitle: case ePropDataSetAuthor: case ePropDataSetDate: case ePropDataSetTime:
    case ePropAttributeValue: case ePropAttributeName:
    case ePropChnCode: case ePropChnComment: case ePropChnUnit: case ePropChnTexts:
      return PropertyKind::NarrowText;
    case ePropDataSetComment:
      return PropertyKind::WideText;
    case ePropChnMinimum: case ePropChnMaximum: case ePropChnDoubles:
      return PropertyKind::Double;
    case ePropChnUnsettled: case ePropChnLongs: case ePropChnImported:
      return PropertyKind::Long;
    // The raw-file description of a channel: 0xF000 + the ordinary ids.
    case 61522: case 61524: case 61526: case 61584:
      // As an example, 61522 is 61440 + 82, and 82 is the id that PropertySet stores as the
      // channel's name.
      return PropertyKind::NarrowText;
    case 61562: case 61564:
      return PropertyKind::Double;
    case 61528: case 61556: case 61572: case 61574: case 61578: case 61580: case 61582: case 61602:
    case 61604: case 61606: case 61608:
      return PropertyKind::Long;
    default:
      // Comes after the listed ids, so the narrow texts and numbers within this range are already
      // taken out; what remains of it is wide text.
      if (id >= ePropChnOrigin && id <= ePropChnFileName) return PropertyKind::WideText;
      return PropertyKind::Unknown;
  }
}

bool IsChannelProperty(LONG id) { return id >= ePropChnOrigin; }

// What one pass over a channel's stored rows finds: the extremes (starting
// at +/- infinity), whether the values that are not NoValue rise strictly,
// the last of them, how many there are and whether a NoValue was among the
// rows.
struct RowScan {
  double minimum = std::numeric_limits<double>::infinity();
  double maximum = -std::numeric_limits<double>::infinity();
  // Carried from one call to the next, so a channel can be scanned in pieces with the order
  // checked across their borders.
  double previous = -std::numeric_limits<double>::infinity();
  size_t seen = 0;
  bool rising = true;
  bool falling = true;
  bool gaps = false;

  // One value at a time: the extremes take the first of equal values, so
  // that 0 and -0 come out as a value-by-value scan finds them.
  void Rows(const double* v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const double x = v[i];
      // A gap does not touch the previous value, so the values on its two sides are compared with
      // each other: 1, NoValue, 2 still rises strictly.
      if (x == kNoValue) {
        gaps = true;
        continue;
      }
      ++seen;
      // A NaN fails these comparisons and leaves the extremes alone. It also fails both order
      // tests, so next to another value it ends rising and falling alike.
      minimum = x < minimum ? x : minimum;
      maximum = x > maximum ? x : maximum;
      // The first value has no predecessor and is exempt. Without that a first value of -infinity
      // would not count as rising, as it is not above the start value.
      rising = rising && (x > previous || seen == 1);
      falling = falling && (seen == 1 || x < previous);
      previous = x;
    }
  }

#if defined(__SSE2__)
  // A block after the first value, two rows per step; false (nothing
  // changed) when the block holds a NoValue or its two lanes end in equal
  // extremes of different bits (0 and -0), where only the value-by-value
  // scan knows which came first.
  bool Block(const double* v, size_t n) {
    // Everything is gathered in locals and reaches the members only after both checks below have
    // passed, so that the caller can scan the same rows again with Rows. The length must be even,
    // as two rows are loaded per step, and a first value must have been seen, as none is exempt
    // here.
    const __m128d noValue = _mm_set1_pd(kNoValue);
    __m128d lo = _mm_set1_pd(std::numeric_limits<double>::infinity());
    __m128d hi = _mm_set1_pd(-std::numeric_limits<double>::infinity());
    __m128d gap = _mm_setzero_pd();
    __m128d up = _mm_castsi128_pd(_mm_set1_epi32(-1));
    __m128d down = up;
    // With a previous value of 4 and the rows 5, 6, 7, 8 the first step compares 5, 6 with 4, 5
    // and the second compares 7, 8 with 6, 7. The shuffle takes the upper lane of the last pair
    // and the lower lane of the current one.
    __m128d last = _mm_set1_pd(previous);  // its upper lane: the row before the step
    for (size_t i = 0; i < n; i += 2) {
      const __m128d x = _mm_loadu_pd(v + i);
      const __m128d before = _mm_shuffle_pd(last, x, 1);  // each row's predecessor
      gap = _mm_or_pd(gap, _mm_cmpeq_pd(x, noValue));
      lo = _mm_min_pd(x, lo);  // x < lo ? x : lo, as the scan
      hi = _mm_max_pd(x, hi);
      up = _mm_and_pd(up, _mm_cmpgt_pd(x, before));
      down = _mm_and_pd(down, _mm_cmplt_pd(x, before));
      last = x;
    }
    if (_mm_movemask_pd(gap) != 0) return false;
    double l[2], h[2];
    _mm_storeu_pd(l, lo);
    _mm_storeu_pd(h, hi);
    // 0 and -0 compare equal, so only the bytes tell them apart.
    if ((l[0] == l[1] && std::memcmp(&l[0], &l[1], sizeof(double)) != 0) ||
        (h[0] == h[1] && std::memcmp(&h[0], &h[1], sizeof(double)) != 0))
      return false;
    const double blockMin = l[1] < l[0] ? l[1] : l[0];
    const double blockMax = h[1] > h[0] ? h[1] : h[0];
    minimum = blockMin < minimum ? blockMin : minimum;
    maximum = blockMax > maximum ? blockMax : maximum;
    // The mask has one bit per lane; 3 means that no step broke the order in either lane.
    rising = rising && _mm_movemask_pd(up) == 3;
    falling = falling && _mm_movemask_pd(down) == 3;
    previous = v[n - 1];
    seen += n;
    return true;
  }
#endif

  void All(const double* v, size_t n) {
    // With 2500 rows and no gaps, one row goes first, two blocks take 2048 and the last 451 go one
    // by one. Gaps at the start are also taken singly, since Block needs a value before it.
    size_t i = 0;
#if defined(__SSE2__)
    // The first value (which always rises) one by one, then blocks.
    constexpr size_t kBlock = 1024;
    while (i < n && seen == 0) Rows(v + i++, 1);
    for (; n - i >= kBlock; i += kBlock)
      if (!Block(v + i, kBlock)) Rows(v + i, kBlock);
#endif
    // The rest that fills no block, or all the rows where SSE2 is not available.
    Rows(v + i, n - i);
  }
};

// Computes from the rows as they are and leaves the channel unchanged; keeping the result is up to
// ChnPropertyAccess. A text channel is not scanned, so it comes out with NoValue extremes and
// monotony 0.
TChnInfoBlock ComputeInfoBlock(LONG number) {
  StoredChannel* c = FindChannel(number);
  if (c == nullptr) throw HostError("no channel " + std::to_string(number));
  TChnInfoBlock block;
  std::memset(&block, 0, sizeof block);
  StoreField<LONG>(&block, 8, c->view.count);
  RowScan scan;
  if (!c->view.isText) {
    const ValueRows& values = RowsOf(S(), c);
    const size_t count = static_cast<size_t>(std::max<LONG>(c->view.count, 0));
    // Neither number bounds the other. Rows are readied in runs, so a count of 10 may have 4096
    // rows written, of which 10 are scanned; a count of 5000 with 4096 written scans those and
    // reports a gap for the rest.
    const size_t stored = std::min(count, values.written);
    scan.gaps = stored < count;  // rows never written read as NoValue
    scan.All(values.data, stored);
  }
  const bool gaps = scan.gaps;
  const size_t seen = scan.seen;
  const double minimum = scan.minimum, maximum = scan.maximum;
  // Without a value the extremes would still be the infinities the scan starts with.
  block.dMinimum = seen > 0 ? minimum : kNoValue;
  block.dMaximum = seen > 0 ? maximum : kNoValue;
  // Registers: five doubles from 48, two 33-byte texts at 88 and 121, five
  // int32 from 154.
  for (size_t i = 0; i < 5; ++i) StoreField<double>(&block, 48 + 8 * i, c->view.doubleRegisters[i]);
  StoreField<double>(&block, 182, c->view.doubleRegisters[5]);  // the sixth, past the flags
  for (size_t i = 0; i < 2; ++i) {
    // At most 32 bytes go into a slot of 33, so the zero from the memset above remains as
    // terminator.
    std::string text = Utf8ToAnsi(c->view.stringRegisters[i]).substr(0, 32);
    std::memcpy(reinterpret_cast<BYTE*>(&block) + 88 + 33 * i, text.data(), text.size());
  }
  for (size_t i = 0; i < 5; ++i) StoreField<LONG>(&block, 154 + 4 * i, c->view.longRegisters[i]);
  // 2 when some row within the count is NoValue, else 1; the info block reserves 0 for not
  // calculated.
  block.lReserved174 = gaps ? 2 : 1;
  // Monotony, coded as the statistics record codes it: 0 no value that is
  // not NoValue, 3 rising strictly (a single value rises), 2 falling
  // strictly, 1 neither.
  block.lMonotony = seen == 0 ? 0 : (scan.rising ? 3 : (scan.falling ? 2 : 1));
  return block;
}

namespace impl {

// Value storage set aside for a new numeric channel: all the rows it was
// made for, once, within a budget over all channels, so that a file
// declaring many large channels it never fills does not use up a 32-bit
// host's address space (setting aside takes address space, not memory).
// Beyond the budget the rows grow as written.
constexpr size_t kReservedBytesBudget =
    sizeof(void*) == 4 ? size_t{3} << 29 : static_cast<size_t>(std::uint64_t{1} << 36);

void ReserveValues(State& s, StoredChannel* c, LONG values) {
  // The inner minimum keeps the unsigned subtraction from wrapping. With the 32-bit budget of 1.5
  // GiB and nothing set aside yet there is room for 201326592 values.
  const size_t room = (kReservedBytesBudget - std::min(s.reservedBytes, kReservedBytesBudget)) / sizeof(double);
  // A channel larger than the room left gets part of its rows set aside, and grows as written
  // beyond them.
  const size_t rows = std::min(static_cast<size_t>(values), room);
  ValueRows& stored = RowsOf(s, c);
  // Without the memory to set it aside the rows grow as written.
  if (rows == 0 || !stored.Reserve(rows)) return;
  // Books the storage really obtained and remembers it in the channel, so that deleting the
  // channel gives the same amount back to the budget. Growth in ChnValueSet is not booked.
  c->reservedBytes = stored.storage * sizeof(double);
  s.reservedBytes += c->reservedBytes;
}

// Creates count channels of the same name with consecutive numbers and returns the first number,
// or 0 when refused. With three channels present and a count of 2 the answer is 4, for channels 4
// and 5. The values argument becomes the capacity; the value count starts apart from it and grows
// with the writes.
LONG ChnCreate(const std::string& nameAnsi, bool text, LONG values, LONG count, LONG reference) {
  const char* function = text ? "lChnTextCreate" : "lChnCreate";
  if (count < 1) {
    Refuse(function, 0, 0, "channel count " + std::to_string(count));
    return 0;
  }
  if (values < 0 || values > kMaxChannelValues) {
    Refuse(function, 0, 0, "values per channel " + std::to_string(values));
    return 0;
  }
  State& s = S();
  LONG first = static_cast<LONG>(s.channels.size()) + 1;
  // A host without the memory for the channels answers as for any channel
  // it cannot create: 0, with the channels of this call taken back.
  try {
    for (LONG i = 0; i < count; ++i) {
      auto c = std::make_unique<StoredChannel>();
      Channel& v = c->view;
      v.number = first + i;
      v.isText = text;
      std::memset(&v.header, 0, sizeof v.header);
      v.header.lSize = kChnHeaderSize;
      SetField(v.header.szName, nameAnsi);
      v.name = AnsiToUtf8(nameAnsi);
      v.capacity = values;
      v.reference = reference;
      std::memset(&v.descriptor, 0, sizeof v.descriptor);
      std::memset(&v.dataType, 0, sizeof v.dataType);
      v.dataType.lSize = sizeof(TChnDataType);
      // The row entry and the channel must have the same index in their two vectors. The entry is
      // added first, so if memory runs out in between there is one row more than channels, which
      // is why the cleanup below trims each vector by itself.
      s.rows.emplace_back(c.get());
      PublishRows(s);
      s.channels.push_back(std::move(c));
      // Filling the channel row by row then does not reallocate.
      if (!text) ReserveValues(s, s.channels.back().get(), values);
    }
  } catch (const std::bad_alloc&) {
    // The number of channels there were before this call; those stay untouched.
    const size_t keep = static_cast<size_t>(first - 1);
    if (s.rows.size() > keep) s.rows.erase(s.rows.begin() + static_cast<std::ptrdiff_t>(keep), s.rows.end());
    PublishRows(s);
    while (s.channels.size() > keep) {
      // Gives back what ReserveValues booked for the channel; the minimum keeps the unsigned total
      // from wrapping below 0.
      s.reservedBytes -= std::min(s.reservedBytes, s.channels.back()->reservedBytes);
      s.channels.pop_back();
    }
    Refuse(function, 0, 0, "no memory for " + std::to_string(count) + " channels");
    return 0;
  }
  return first;
}

void ChnValueSet(LONG channel, LONG row, double value) {
  // The short path has stored the value when it answers true. Otherwise the steps below find out
  // whether the rows must grow or the write is refused, and with which reason.
  if (StoreValueInPlace(channel, row, value)) return;
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) return Refuse("ChnValueSet", channel, row, "no such channel");
  if (c->view.isText) return Refuse("ChnValueSet", channel, row, "text channel");
  if (row < 1 || row > c->view.capacity) {
    return Refuse("ChnValueSet", channel, row, "row outside 1.." + std::to_string(c->view.capacity));
  }
  const size_t index = static_cast<size_t>(row - 1);
  ValueRows& values = RowsOf(S(), c);
  if (index >= values.storage) {
    // Grows by doubling, but never beyond the channel's capacity.
    const size_t wanted = std::max(index + 1, 2 * values.storage);
    if (!values.Reserve(std::min(wanted, static_cast<size_t>(c->view.capacity)))) {
      return Refuse("ChnValueSet", channel, row, "no memory for row " + std::to_string(row));
    }
  }
  if (index >= values.written) {
    // Rows not written are gaps: the next run of rows is readied with
    // NoValue, those skipped included.
    const size_t ready = std::min(values.storage, (index / kReadyRows + 1) * kReadyRows);
    std::fill(values.data + values.written, values.data + ready, kNoValue);
    values.written = ready;
  }
  values.data[index] = value;
  // The count is the highest row written so far; writing a lower row again does not shrink it.
  if (row > c->view.count) c->view.count = row;
  InvalidateRange(c);
}

// A refused read still sets the value to NoValue, so a caller that goes on does not work with
// whatever its variable held. A row above the count but within the capacity is not refused.
void ChnValueGet(LONG channel, LONG row, double* value) {
  if (value == nullptr) return Refuse("ChnValueGet", channel, row, "null value pointer");
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) {
    *value = kNoValue;
    return Refuse("ChnValueGet", channel, row, "no such channel");
  }
  if (c->view.isText || row < 1 || row > c->view.capacity) {
    *value = kNoValue;
    return Refuse("ChnValueGet", channel, row,
                  c->view.isText ? "text channel" : "row outside 1.." + std::to_string(c->view.capacity));
  }
  *value = RowsOf(S(), c).At(static_cast<size_t>(row - 1));
}

void ChnTextValueSet(LONG channel, LONG row, const WCHAR* value) {
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) return Refuse("ChnTextValueSet", channel, row, "no such channel");
  if (row < 1 || row > c->view.capacity) {
    return Refuse("ChnTextValueSet", channel, row, "row outside 1.." + std::to_string(c->view.capacity));
  }
  if (!c->view.isText) {
    // A numeric channel keeps the text beside the row's value.
    c->view.rowTexts[row] = value != nullptr ? std::u16string(value) : std::u16string();
    // The count grows even though no number was written; the row's numeric value is left as it
    // was.
    c->view.count = std::max(c->view.count, row);
    return;
  }
  // Rows skipped on the way become empty texts. The vector grows with the rows written, not to the
  // capacity at creation.
  if (c->texts.size() < static_cast<size_t>(row)) c->texts.resize(static_cast<size_t>(row));
  c->texts[static_cast<size_t>(row - 1)] = value != nullptr ? std::u16string(value) : std::u16string();
  c->view.count = std::max(c->view.count, row);
}

LONG ChnCountGet() { return static_cast<LONG>(S().channels.size()); }

void NoValueGet(double* value) {
  if (value != nullptr) *value = kNoValue;
}

void ChnHeaderGet(LONG channel, TChnHeader* header) {
  if (header == nullptr) return Refuse("ChnHeaderGet", channel, 0, "null header");
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) return Refuse("ChnHeaderGet", channel, 0, "no such channel");
  *header = c->view.header;
  // The caller gets the right record size even if it left the field unset before the call.
  header->lSize = kChnHeaderSize;
}

void ChnHeaderSet(LONG channel, const TChnHeader* header) {
  if (header == nullptr) return Refuse("ChnHeaderSet", channel, 0, "null header");
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) return Refuse("ChnHeaderSet", channel, 0, "no such channel");
  // A record of another size would have its fields at other offsets, so nothing else of it is
  // read.
  if (header->lSize != kChnHeaderSize) {
    return Refuse("ChnHeaderSet", channel, 0, "header size " + std::to_string(header->lSize) + ", expected 127");
  }
  Channel& v = c->view;
  std::string name = FieldText(header->szName);
  // The full name (set through "CN(n)") stays while the header keeps its
  // beginning.
  if (Utf8ToAnsi(v.name).substr(0, sizeof v.header.szName - 1) != name) v.name = AnsiToUtf8(name);
  // The whole record is taken over first and its three texts are then closed, as the caller's
  // fields may be full to the last byte.
  v.header = *header;
  v.header.szName[sizeof v.header.szName - 1] = '\0';
  v.header.szComment[sizeof v.header.szComment - 1] = '\0';
  v.header.szUnit[sizeof v.header.szUnit - 1] = '\0';
  // Unlike the name, comment and unit follow the header each time, so a longer text kept before is
  // replaced by what the field holds.
  v.comment = AnsiToUtf8(FieldText(header->szComment));
  v.unit = AnsiToUtf8(FieldText(header->szUnit));
}

void ChnDelete(LONG channel) {
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) return Refuse("ChnDelete", channel, 0, "no such channel");
  State& s = S();
  // Done while the channel still exists; its row entry also goes before it, as it was made with a
  // pointer to it. After the erase c must not be used. Deleting channel 2 of 3 turns channel 3
  // into 2, so numbers a caller holds for later channels are shifted.
  s.reservedBytes -= std::min(s.reservedBytes, c->reservedBytes);
  s.rows.erase(s.rows.begin() + (channel - 1));
  PublishRows(s);
  auto& channels = s.channels;
  channels.erase(channels.begin() + (channel - 1));
  Renumber();
}

// Registers count from 0, unlike channels and rows. ComputeInfoBlock writes the first five in one
// stretch of the info block and the sixth at its own offset.
void ChnDoubleValueSet(LONG channel, LONG index, double value) {
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) return Refuse("ChnDoubleValueSet", channel, index, "no such channel");
  if (index < 0 || index > 5) return Refuse("ChnDoubleValueSet", channel, index, "register outside 0..5");
  c->view.doubleRegisters[index] = value;
}

// Kept in UTF-8 at full length; the cut to 32 bytes happens when the info block is built. Null
// clears the register.
void ChnStringValueSet(LONG channel, LONG index, const char* value) {
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) return Refuse("ChnStringValueSet", channel, index, "no such channel");
  if (index < 0 || index > 1) return Refuse("ChnStringValueSet", channel, index, "register outside 0..1");
  c->view.stringRegisters[index] = value != nullptr ? AnsiToUtf8(value) : std::string();
}

void ChnLongValueSet(LONG channel, LONG index, LONG value) {
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) return Refuse("ChnLongValueSet", channel, index, "no such channel");
  if (index < 0 || index > 4) return Refuse("ChnLongValueSet", channel, index, "register outside 0..4");
  c->view.longRegisters[index] = value;
}

// Answers 0 when done, 1 for a missing channel or null buffer, 2 for a wrong size, 3 for an
// unknown id and 4 for a value count out of range. The checks come before the buffer is touched,
// so a refused request leaves it as it was.
LONG ChnPropertyAccess(LONG channel, LONG id, LONG size, void* buffer) {
  const char* f = "ChnPropertyAccess";
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) {
    Refuse(f, channel, id, "no such channel");
    return 1;
  }
  if (buffer == nullptr) {
    Refuse(f, channel, id, "null buffer");
    return 1;
  }
  // The first switch fixes the size each id needs, the second does the work. A new id has to be
  // added to both, or it ends with 3.
  LONG expected;
  switch (id) {
    case eChnPropValueCountGet: case eChnPropValueCountSet: expected = sizeof(TValueCount); break;
    case eChnPropRangeGet: expected = sizeof(TRangePair); break;
    case eChnPropFlagWord: expected = sizeof(LONG); break;
    case eChnPropInfoGet: case eChnPropInfoCompute: expected = sizeof(TChnInfoBlock); break;
    case eChnPropDescriptorGet: case eChnPropDescriptorSet: expected = sizeof(TChnDescriptor); break;
    case eChnPropDataTypeGet: case eChnPropDataTypeSet: expected = sizeof(TChnDataType); break;
    default:
      Refuse(f, channel, id, "unknown property id " + std::to_string(id));
      return 3;
  }
  if (size != expected) {
    Refuse(f, channel, id,
           "property " + std::to_string(id) + " size " + std::to_string(size) + ", expected " + std::to_string(expected));
    return 2;
  }
  Channel& v = c->view;
  switch (id) {
    case eChnPropValueCountGet: {
      TValueCount block{v.capacity, v.count};
      // Copied bytewise here and below, as the caller's buffer need not be aligned for the type.
      std::memcpy(buffer, &block, sizeof block);
      return 0;
    }
    case eChnPropValueCountSet: {
      TValueCount block;
      std::memcpy(&block, buffer, sizeof block);
      if (block.lCount < 0 || block.lCount > v.capacity) {
        Refuse(f, channel, id, "value count " + std::to_string(block.lCount) + " outside 0.." + std::to_string(v.capacity));
        return 4;
      }
      // Only the count changes, not the rows. A lower count hides stored rows and a later higher
      // one shows them again; rows that were never written read as NoValue.
      v.count = block.lCount;
      InvalidateRange(c);
      return 0;
    }
    case eChnPropRangeGet:
      // Gives what is known without a scan: NoValue for both ends after a write, until statistics
      // are set or the info block is computed.
      std::memcpy(buffer, &v.range, sizeof v.range);
      return 0;
    case eChnPropFlagWord:
      std::memcpy(buffer, &v.flagWord, sizeof v.flagWord);
      return 0;
    case eChnPropInfoGet: {
      TChnInfoBlock block;
      // A computed block is returned as long as no write has invalidated it. Without one, the
      // block is put together from the count, range and statistics at hand, with the registers
      // left 0; the rows are not scanned.
      if (c->infoComputed) {
        block = c->info;
      } else {
        std::memset(&block, 0, sizeof block);
        StoreField<LONG>(&block, 8, v.count);
        block.dMinimum = v.range.dMin;
        block.dMaximum = v.range.dMax;
        // The gap state and monotony of the statistics the import set, 0
        // (not calculated) without them.
        if (v.statistics.set) {
          block.lReserved174 = v.statistics.hasNoValue ? 2 : 1;
          block.lMonotony = v.statistics.monotony;
        }
      }
      std::memcpy(buffer, &block, sizeof block);
      return 0;
    }
    case eChnPropInfoCompute: {
      // Scans the rows on each request and keeps the result, so later requests for the block or
      // the range are answered from it until the values change.
      c->info = ComputeInfoBlock(channel);
      c->infoComputed = true;
      HoldSummary(S(), c, true);
      v.range = TRangePair{c->info.dMinimum, c->info.dMaximum};
      std::memcpy(buffer, &c->info, sizeof c->info);
      return 0;
    }
    case eChnPropDescriptorGet:
      std::memcpy(buffer, &v.descriptor, sizeof v.descriptor);
      return 0;
    case eChnPropDescriptorSet:
      std::memcpy(&v.descriptor, buffer, sizeof v.descriptor);
      v.descriptor.szText[sizeof v.descriptor.szText - 1] = '\0';
      return 0;
    case eChnPropDataTypeGet:
      std::memcpy(buffer, &v.dataType, sizeof v.dataType);
      return 0;
    case eChnPropDataTypeSet: {
      TChnDataType block;
      std::memcpy(&block, buffer, sizeof block);
      // The block carries its own size field, which must be right in addition to the size
      // argument; nothing is stored before both are.
      if (block.lSize != static_cast<LONG>(sizeof(TChnDataType))) {
        Refuse(f, channel, id, "data-type block size field " + std::to_string(block.lSize) + ", expected 29");
        return 2;
      }
      v.dataType = block;
      return 0;
    }
  }
  // Not reached by an id that the first switch lets through, as each of those returns in its own
  // case.
  return 3;
}

void DataSetHeaderGet(TDataSetHeader* header) {
  if (header == nullptr) return Refuse("DataSetHeaderGet", 0, 0, "null header");
  *header = S().dataSet;
  header->lSize = kDataSetHeaderSize;
}

void DataSetHeaderSet(const TDataSetHeader* header) {
  if (header == nullptr) return Refuse("DataSetHeaderSet", 0, 0, "null header");
  if (header->lSize != kDataSetHeaderSize) {
    return Refuse("DataSetHeaderSet", 0, 0, "header size " + std::to_string(header->lSize) + ", expected 7951");
  }
  TDataSetHeader& d = S().dataSet;
  // Replaces the whole record, comment lines included. Labels and properties are kept in maps of
  // their own and are not touched.
  d = *header;
  // The caller's texts may fill their fields, and other code reads them as terminated texts.
  d.szTitle[kDataSetTextLen - 1] = d.szAuthor[kDataSetTextLen - 1] = '\0';
  d.szDate[kDataSetTextLen - 1] = d.szTime[kDataSetTextLen - 1] = '\0';
  for (auto& line : d.aszComment) line[kDataSetTextLen - 1] = '\0';
  for (auto& line : d.aszText) line[kDataSetTextLen - 1] = '\0';
  d.szDateFormat[sizeof d.szDateFormat - 1] = '\0';
}

void DataLoadAbort() { ++S().aborts; }

void DataSetTextSet(LONG line, const char* text, LONG length) {
  if (line < 0 || line >= kDataSetCommentLines) return Refuse("DataSetTextSet", 0, line, "line outside 0..99");
  if (length < 1) return Refuse("DataSetTextSet", 0, line, "length " + std::to_string(length));
  // The length counts the terminator: 10 allows 9 characters, and 1 gives an empty text. The
  // field's own size is the upper bound.
  size_t limit = static_cast<size_t>(std::min<LONG>(length, kDataSetTextLen) - 1);
  std::string t = text != nullptr ? std::string(text, strnlen(text, limit)) : std::string();
  SetField(S().dataSet.aszComment[line], t);
}

void DataSetCommentSet(LONG line, const char* label, LONG length) {
  if (line < 0 || line >= kDataSetCommentLines) return Refuse("DataSetCommentSet", 0, line, "line outside 0..99");
  if (length < 1) return Refuse("DataSetCommentSet", 0, line, "length " + std::to_string(length));
  size_t limit = static_cast<size_t>(std::min<LONG>(length, 31) - 1);
  // Kept in ANSI and converted in DataSetTexts. Even an empty label makes an entry, and with it
  // DataSetTexts lists the line though its text is empty.
  S().dataSetLabels[line] = label != nullptr ? std::string(label, strnlen(label, limit)) : std::string();
}

// The caller must have set the record's size field beforehand; it is checked here, not filled in.
void StatisticsInit(TStatistics* statistics) {
  if (!StatisticsRecordOk("StatisticsInit", 0, statistics)) return;
  // Extremes that any value replaces: the per-value path compares once each.
  StoreField<double>(statistics, kStatMin, std::numeric_limits<double>::infinity());
  StoreField<double>(statistics, kStatMax, -std::numeric_limits<double>::infinity());
  StoreField<LONG>(statistics, kStatMonotony, 0);
  StoreField<LONG>(statistics, kStatGaps, 0);
}

void StatisticsAdd(double value, TStatistics* statistics) {
  // The short path handles a valid record. When it declines, the check is run only to log the
  // reason.
  if (!AddStatisticInPlace(value, statistics)) StatisticsRecordOk("StatisticsAdd", 0, statistics);
}

// Takes the extremes, monotony and gap state from the record without scanning the rows, which
// spares a pass over a large channel.
void ChnStatisticsSet(LONG channel, const TStatistics* statistics) {
  if (!StatisticsRecordOk("ChnStatisticsSet", channel, statistics)) return;
  StoredChannel* c = FindChannel(channel);
  if (c == nullptr) return Refuse("ChnStatisticsSet", channel, 0, "no such channel");
  Statistics& st = c->view.statistics;
  st.set = true;
  // The count at this moment is kept with the statistics, so ChannelRange can tell that rows were
  // added since and compute the range anew.
  st.count = c->view.count;
  st.monotony = LoadField<LONG>(statistics, kStatMonotony);
  st.minimum = LoadField<double>(statistics, kStatMin);
  st.maximum = LoadField<double>(statistics, kStatMax);
  // A record fresh from StatisticsInit has +infinity as minimum and -infinity as maximum, which
  // fails the test. Written with a negation it also catches a NaN.
  if (!(st.minimum <= st.maximum)) st.minimum = st.maximum = kNoValue;  // no value but gaps added
  st.hasNoValue = LoadField<LONG>(statistics, kStatGaps) == 2;
  c->view.range = TRangePair{st.minimum, st.maximum};
  // A block computed earlier may differ from the statistics just set, so the next request for it
  // is answered from these instead.
  c->infoComputed = false;
  HoldSummary(S(), c, true);
}

void PropertySet(LONG id, LONG index, LONG subIndex, const void* value) {
  const char* f = "PropertySet";
  if (value == nullptr) return Refuse(f, index, id, "null value for property " + std::to_string(id));
  // The kind must be known before the value is read, since the pointer alone does not tell how
  // many bytes lie behind it.
  PropertyKind kind = PropertyKindOf(id);
  if (kind == PropertyKind::Unknown) return Refuse(f, index, id, "unknown property id " + std::to_string(id));
  PropertyValue p;
  p.kind = kind;
  std::string ansi;
  // Texts are needed twice, in UTF-8 for the stored property and in ANSI for the header fields.
  // Numbers are copied bytewise, so the pointer needs no alignment.
  switch (kind) {
    case PropertyKind::NarrowText:
      ansi = static_cast<const char*>(value);
      p.text = AnsiToUtf8(ansi);
      break;
    case PropertyKind::WideText:
      p.text = WideToUtf8(static_cast<const WCHAR*>(value));
      ansi = Utf8ToAnsi(p.text);
      break;
    case PropertyKind::Double:
      std::memcpy(&p.number, value, sizeof p.number);
      break;
    case PropertyKind::Long:
      std::memcpy(&p.integer, value, sizeof p.integer);
      break;
    case PropertyKind::Unknown:
      break;
  }
  if (IsChannelProperty(id)) {
    StoredChannel* c = FindChannel(index);
    if (c == nullptr) return Refuse(f, index, id, "no such channel for property " + std::to_string(id));
    Channel& v = c->view;
    v.properties[{id, subIndex}] = p;
    // Name, comment and unit texts are the channel's header texts.
    if (id == 82) {
      // The header field is cut to its size, while v.name keeps the full text; ChnHeaderSet later
      // compares the two beginnings. Comment and unit are cut in both places.
      SetField(v.header.szName, ansi);
      v.name = p.text;
    } else if (id == 84) {
      SetField(v.header.szComment, ansi);
      v.comment = AnsiToUtf8(FieldOf(ansi, sizeof v.header.szComment - 1));
    } else if (id == 86) {
      SetField(v.header.szUnit, ansi);
      v.unit = AnsiToUtf8(FieldOf(ansi, sizeof v.header.szUnit - 1));
    }
    return;
  }
  TDataSetHeader& d = S().dataSet;
  // Checked before anything is stored, because the index is used directly on the comment lines
  // below.
  if (id == ePropDataSetComment && (index < 0 || index >= kDataSetCommentLines)) {
    return Refuse(f, index, id, "comment line outside 0..99");
  }
  // Ids without a header field live only in this map; Attributes() gathers the attribute names and
  // values from it.
  S().dataSetProperties[{id, index, subIndex}] = p;
  switch (id) {
    case ePropDataSetTitle: SetField(d.szTitle, ansi); break;
    case ePropDataSetAuthor: SetField(d.szAuthor, ansi); break;
    case ePropDataSetDate: SetField(d.szDate, ansi); break;
    case ePropDataSetTime: SetField(d.szTime, ansi); break;
    case ePropDataSetComment: SetField(d.aszComment[index], ansi); break;
    default: break;
  }
}

}  // namespace impl

// ---------------------------------------------------------------------------
// Control API

LONG ChannelCount() { return static_cast<LONG>(S().channels.size()); }

// The rows storage is held for, which may be more than were written and, for a channel beyond the
// budget, fewer than its capacity.
size_t ChannelRowsSetAside(LONG number) {
  StoredChannel* c = FindChannel(number);
  if (c == nullptr) throw HostError("no channel " + std::to_string(number));
  return RowsOf(S(), c).storage;
}

// A full copy that later writes do not change, with as many rows as the count says: missing texts
// are filled up as empty, missing values as NoValue. ReadChannel avoids the copy.
Channel GetChannel(LONG number) {
  StoredChannel* c = FindChannel(number);
  if (c == nullptr) throw HostError("no channel " + std::to_string(number));
  Channel v = c->view;
  size_t n = static_cast<size_t>(v.count);
  if (v.isText) {
    v.texts.assign(c->texts.begin(), c->texts.begin() + static_cast<long>(std::min(n, c->texts.size())));
    v.texts.resize(n);
  } else {
    const ValueRows& values = RowsOf(S(), c);
    v.values.assign(values.data, values.data + std::min(n, values.written));
    v.values.resize(n, kNoValue);
  }
  return v;
}

// Points into the store instead of copying, so the result must not be used after the channel is
// written to or deleted. The last member counts the stored rows and can be below the channel's
// count when the rest was never written.
ChannelRows ReadChannel(LONG number) {
  const StoredChannel* c = FindChannel(number);
  if (c == nullptr) throw HostError("no channel " + std::to_string(number));
  const size_t count = static_cast<size_t>(c->view.count);
  if (c->view.isText) return ChannelRows{&c->view, nullptr, c->texts.data(), std::min(count, c->texts.size())};
  const ValueRows& values = RowsOf(S(), c);
  return ChannelRows{&c->view, values.data, nullptr, std::min(count, values.written)};
}

TDataSetHeader DataSet() { return S().dataSet; }

std::vector<Attribute> Attributes() {
  // Name and value arrive as separate properties with the same index and meet in one entry here.
  // The map also puts the attributes in the order of their index; one that has only a name gets an
  // empty value.
  std::map<LONG, Attribute> byIndex;
  for (const auto& [key, value] : S().dataSetProperties) {
    auto [id, index, sub] = key;
    if (sub != 0 || (id != ePropAttributeValue && id != ePropAttributeName)) continue;
    Attribute& a = byIndex[index];
    a.index = index;
    (id == ePropAttributeValue ? a.value : a.name) = value.text;
  }
  std::vector<Attribute> result;
  for (auto& [index, a] : byIndex) result.push_back(a);
  return result;
}

std::vector<DataSetText> DataSetTexts() {
  std::vector<DataSetText> result;
  const State& s = S();
  for (LONG line = 0; line < kDataSetCommentLines; ++line) {
    std::string text = FieldText(s.dataSet.aszComment[line]);
    auto label = s.dataSetLabels.find(line);
    // A line is left out only when it has neither text nor label, so the line numbers in the
    // result can have gaps.
    if (text.empty() && label == s.dataSetLabels.end()) continue;
    result.push_back(DataSetText{line, label == s.dataSetLabels.end() ? std::string() : AnsiToUtf8(label->second),
                                 AnsiToUtf8(text)});
  }
  return result;
}

std::map<std::tuple<LONG, LONG, LONG>, PropertyValue> DataSetProperties() { return S().dataSetProperties; }
const std::vector<StoreRefusal>& StoreRefusals() { return S().refusals; }
int DataLoadAborts() { return S().aborts; }

LONG AddChannel(const std::string& name, const std::string& unit, const std::vector<double>& values,
                const std::string& comment) {
  // Creation goes through the plug-ins' own path and its checks, with the number of values as
  // capacity. The text has to be ANSI there, so the full UTF-8 name is put back afterwards.
  LONG n = impl::ChnCreate(Utf8ToAnsi(name), false, static_cast<LONG>(values.size()), 1, 0);
  if (n < 1) throw HostError("cannot create channel " + name);
  StoredChannel* c = FindChannel(n);
  c->view.name = name;
  SetField(c->view.header.szComment, Utf8ToAnsi(comment));
  SetField(c->view.header.szUnit, Utf8ToAnsi(unit));
  c->view.comment = comment;
  c->view.unit = unit;
  ValueRows& stored = RowsOf(S(), c);
  // ChnCreate may have set aside fewer rows than needed, or none, when the budget was used up;
  // here all of them are required.
  if (!stored.Reserve(values.size())) throw HostError("no memory for channel " + name);
  std::copy(values.begin(), values.end(), stored.data);
  // The values were copied in one go and not through ChnValueSet, so the number of written rows
  // and the count are set by hand. SyncRoom follows once both are right.
  stored.written = values.size();
  c->view.count = static_cast<LONG>(values.size());
  stored.SyncRoom();
  return n;
}

}  // namespace hostsim
