// The keyword control text: one keyword and one value word (a line of the
// host's control files) set a block parameter without the dialog.
#include <cstdlib>
#include <cstring>

#include "sigblocks.h"

namespace {

struct ControlWord {
  char word[20];
  LONG code;
};

// Searched in this order, without regard to case; the first match wins.
const ControlWord kControlWords[54] = {
    {"+", 290},
    {"-", 291},
    {"*", 292},
    {"/", 293},
    {"Anzahl", 330},
    {"Funktion", 2000},
    {"Typ", 2000},
    {"Betrag", 300},
    {"Exp", 304},
    {"Log", 308},
    {"Quadrat", 301},
    {"Sin", 305},
    {"Ln", 309},
    {"Wurzel", 302},
    {"Cos", 306},
    {"Integral", 310},
    {"Signum", 303},
    {"Tan", 307},
    {"Diff", 311},
    {"Frequenzgang", 2001},
    {"Charakteristik", 2002},
    {"Tiefpass", 280},
    {"Hochpass", 281},
    {"Bandpass", 282},
    {"Bandsperre", 283},
    {"Butterworth", 284},
    {"Bessel", 285},
    {"Tschebyscheff", 286},
    {"Guete", 288},
    {"Filterordnung", 289},
    {"Statistik", 1171},
    {"Histogramm", 1184},
    {"Mittelung", 1183},
    {"Mittelwert", 1172},
    {"Varianz", 1173},
    {"Standardabweichung", 1174},
    {"Y-Max", 1175},
    {"X-Wert_am_Y-Max", 1176},
    {"Y-Min", 1177},
    {"X-Wert_am_Y-Min", 1178},
    {"X-Max", 1179},
    {"Y-Wert_am_X-Max", 1180},
    {"X-Min", 1181},
    {"Y-Wert_am_X-Min", 1182},
    {"Rechteck", 250},
    {"Dreieck", 251},
    {"Hanning", 255},
    {"Blackman", 256},
    {"Hamming", 254},
    {"Anwender", 257},
    {"LogPower", 270},
    {"Power", 271},
    {"Autokorrelation", 272},
    {"Cepstrum", 273},
};

enum : LONG { kKeyFunction = 2000, kKeyResponse = 2001, kKeyCharacteristic = 2002, kKeyQ = 288, kKeyOrder = 289 };

// The control text record: 4 bytes not read, the keyword field, the value.
constexpr size_t kKeywordAt = 4;
constexpr size_t kKeywordField = 64;
constexpr size_t kValueAt = 68;
constexpr size_t kValueField = 128;

char g_szValue[128];

// Copies a field of the host's record: at most size - 1 bytes of it, as far
// as the record holds them, terminated.
void CopyField(const BYTE* record, SIZE_T recordSize, size_t at, size_t field, char* out, size_t outSize) {
  size_t n = 0;
  size_t limit = field < outSize ? field - 1 : outSize - 1;
  while (n < limit && at + n < recordSize && record[at + n] != 0) {
    out[n] = static_cast<char>(record[at + n]);
    ++n;
  }
  out[n] = '\0';
}

void SetFilterParameter(CFilter* f, LONG keyword, const char* value) {
  switch (keyword) {
    case kKeyQ: {
      char* end = nullptr;
      double q = _strtod_l(value, &end, _get_c_numeric_locale());
      // A quality factor of 0 or below has no filter: it is refused.
      if (end != value && q > 0.0) f->dQFactor = q;
      break;
    }
    case kKeyOrder: {
      char* end = nullptr;
      long order = std::strtol(value, &end, 10);
      // The prototype table has rows for the even orders only.
      if (end != value && order >= 2 && order <= 10 && order % 2 == 0) f->nOrder = static_cast<SHORT>(order);
      break;
    }
    case kKeyResponse: {
      char word[128];
      std::strcpy(word, value);
      LONG code = LookupControlWord(word);
      if (code >= 0) f->nFunction = static_cast<SHORT>(code);
      break;
    }
    case kKeyCharacteristic: {
      char word[128];
      std::strcpy(word, value);
      LONG code = LookupControlWord(word);
      if (code >= 0) f->nCharacteristic = static_cast<SHORT>(code);
      break;
    }
    default:
      break;
  }
}

}  // namespace

LONG LookupControlWord(char* word) {
  // The word ends at the first control character (a line feed and the like).
  for (char* p = word; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) < 32) *p = '\0';
  }
  for (const ControlWord& w : kControlWords) {
    if (_stricmp(w.word, word) == 0) return w.code;
  }
  ShowStringMessage(nullptr, MB_ICONEXCLAMATION, IDS_ERROR_CONTROL, IDS_SYNTAX, word);
  return -1;
}

LONG_PTR ControlText(LONG type, HGLOBAL text, TOBlock* block) {
  const BYTE* record = text != nullptr ? static_cast<const BYTE*>(GlobalLock(text)) : nullptr;
  if (record == nullptr) return -1;
  SIZE_T size = GlobalSize(text);
  char keyword[128];
  CopyField(record, size, kKeywordAt, kKeywordField, keyword, sizeof keyword);
  CopyField(record, size, kValueAt, kValueField, g_szValue, sizeof g_szValue);
  GlobalUnlock(text);

  LONG key = LookupControlWord(keyword);
  if (key <= 0 || block == nullptr) return -1;
  auto valueCode = [] {
    char word[128];
    std::strcpy(word, g_szValue);
    return LookupControlWord(word);
  };
  switch (type) {
    case 5000:
      if (key == kKeyFunction) {
        LONG code = valueCode();
        if (code == 304) code = 294;
        if (auto* b = dynamic_cast<CArith*>(block); b != nullptr && code >= 0) b->nFunction = static_cast<SHORT>(code);
      }
      break;
    case 5001:
      if (key == kKeyFunction) {
        LONG code = valueCode();
        if (auto* b = dynamic_cast<CMath*>(block); b != nullptr && code >= 0) b->nFunction = static_cast<SHORT>(code);
      }
      break;
    case 5003:
      if (key == kKeyFunction) {
        LONG code = valueCode();
        if (auto* b = dynamic_cast<CSpektr*>(block); b != nullptr && code >= 0) b->nFunction = static_cast<SHORT>(code);
      }
      break;
    case 5005:
      if (key == kKeyFunction) {
        LONG code = valueCode();
        if (auto* b = dynamic_cast<CStatist*>(block); b != nullptr && code >= 0) b->nFunction = static_cast<WORD>(code);
      }
      break;
    case 5002:
      if (key == kKeyFunction) {
        LONG code = valueCode();
        if (code == 250) code = 252;
        if (code == 251) code = 253;
        if (auto* b = dynamic_cast<CFenster*>(block); b != nullptr && code >= 0) b->nFunction = static_cast<SHORT>(code);
      }
      break;
    case 5004:
      if (auto* f = dynamic_cast<CFilter*>(block)) SetFilterParameter(f, key, g_szValue);
      break;
    default:
      break;
  }
  return -1;
}
