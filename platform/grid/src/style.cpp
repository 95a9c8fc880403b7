// Cell styles and font descriptions of the grid kit.

#include <winplat/gxstyle.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// CGXFont

CGXFont::CGXFont(const LOGFONT& lf) { SetLogFont(lf); }

CGXFont& CGXFont::SetLogFont(const LOGFONT& lf) {
  char face[LF_FACESIZE + 1] = {};
  // The face name may fill its field without a terminator. The buffer is one byte longer and
  // zeroed, so the text always ends.
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  m_face = face;
  // Positive and negative heights are treated alike; only the amount counts.
  LONG h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  // Pixels to points at 96 pixels per inch: a height of -16 gives 12 points.
  m_size = h * 3 / 4.0;
  // A weight of 0 means "don't care" in a LOGFONT and is stored as normal.
  m_weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
  m_italic = lf.lfItalic != 0;
  m_underline = lf.lfUnderline != 0;
  m_strikeOut = lf.lfStrikeOut != 0;
  m_charSet = lf.lfCharSet;
  m_pitchAndFamily = lf.lfPitchAndFamily;
  // Everything is marked as set, so a font made this way overrides each attribute when it is
  // merged into another.
  m_has = kFace | kSize | kWeight | kItalic | kUnderline | kStrikeOut | kCharSet | kPitch;
  return *this;
}

// Like the other setters, stores the value and marks it in m_has. The mark is what ChangeFont goes
// by; a value written without it would not be passed on.
CGXFont& CGXFont::SetFaceName(LPCTSTR face) {
  m_face = face;
  m_has |= kFace;
  return *this;
}

CGXFont& CGXFont::SetSize(double points) {
  m_size = points;
  m_has |= kSize;
  return *this;
}

CGXFont& CGXFont::SetWeight(LONG weight) {
  m_weight = weight;
  m_has |= kWeight;
  return *this;
}

// Bold has no mark of its own but sets the weight, so SetBold(FALSE) is an explicit normal weight
// and not an unset one.
CGXFont& CGXFont::SetBold(BOOL bold) { return SetWeight(bold ? FW_BOLD : FW_NORMAL); }

CGXFont& CGXFont::SetItalic(BOOL italic) {
  m_italic = italic ? TRUE : FALSE;
  m_has |= kItalic;
  return *this;
}

CGXFont& CGXFont::SetUnderline(BOOL underline) {
  m_underline = underline ? TRUE : FALSE;
  m_has |= kUnderline;
  return *this;
}

CGXFont& CGXFont::SetStrikeOut(BOOL strikeOut) {
  m_strikeOut = strikeOut ? TRUE : FALSE;
  m_has |= kStrikeOut;
  return *this;
}

CGXFont& CGXFont::SetCharSet(BYTE charSet) {
  m_charSet = charSet;
  m_has |= kCharSet;
  return *this;
}

// Uses the members whether they are marked or not. A size of 10 points gives 13.33, rounded to 13
// and stored as -13, the negative sign meaning character height; a size of 0 or less gives 0,
// which leaves the height to the system.
LOGFONT CGXFont::GetLogFontResult() const {
  LOGFONT lf{};
  // Points to pixels at 96 pixels per inch, as a character height.
  lf.lfHeight = m_size > 0 ? -static_cast<LONG>(m_size * 4 / 3 + 0.5) : 0;
  lf.lfWeight = m_weight;
  lf.lfItalic = static_cast<BYTE>(m_italic ? 1 : 0);
  lf.lfUnderline = static_cast<BYTE>(m_underline ? 1 : 0);
  lf.lfStrikeOut = static_cast<BYTE>(m_strikeOut ? 1 : 0);
  lf.lfCharSet = m_charSet;
  lf.lfPitchAndFamily = m_pitchAndFamily;
  // The structure starts zeroed and the last byte is not written, so a long name is cut off but
  // still terminated.
  std::strncpy(lf.lfFaceName, m_face, LF_FACESIZE - 1);
  return lf;
}

// The reference points to a member that the next call on this font overwrites; copy it to keep it
// longer.
const LOGFONT& CGXFont::GetLogFontRef() const {
  m_result = GetLogFontResult();
  return m_result;
}

void CGXFont::ChangeFont(const CGXFont& other, GXModifyType mt) {
  // gxApplyNew takes only what this font lacks. If this one has a face and the other a face and a
  // size, only the size is taken; gxOverride would take both.
  unsigned take = mt == gxApplyNew ? other.m_has & ~m_has : other.m_has;
  if (mt == gxCopy) {
    *this = other;
    return;
  }
  if (mt == gxExclude) {
    // Only the marks go; the values stay in the members but are no longer passed on.
    m_has &= ~other.m_has;
    return;
  }
  if (take & kFace) m_face = other.m_face;
  if (take & kSize) m_size = other.m_size;
  if (take & kWeight) m_weight = other.m_weight;
  if (take & kItalic) m_italic = other.m_italic;
  if (take & kUnderline) m_underline = other.m_underline;
  if (take & kStrikeOut) m_strikeOut = other.m_strikeOut;
  if (take & kCharSet) m_charSet = other.m_charSet;
  if (take & kPitch) m_pitchAndFamily = other.m_pitchAndFamily;
  m_has |= take;
}

bool CGXFont::operator==(const CGXFont& o) const {
  // All values are compared, unmarked ones too, so two fonts with the same marks can still differ
  // by a leftover value.
  return m_has == o.m_has && m_face == o.m_face && m_size == o.m_size && m_weight == o.m_weight &&
         m_italic == o.m_italic && m_underline == o.m_underline && m_strikeOut == o.m_strikeOut &&
         m_charSet == o.m_charSet && m_pitchAndFamily == o.m_pitchAndFamily;
}

// ---------------------------------------------------------------------------
// CGXStyle

CGXStyle::CGXStyle(const CGXStyle& other) : CObject() { *this = other; }

// Copies member by member, so a new attribute has to be added here as well as in ChangeStyle and
// the comparison, or it gets lost on the way.
CGXStyle& CGXStyle::operator=(const CGXStyle& other) {
  if (this == &other) return *this;
  m_has = other.m_has;
  m_value = other.m_value;
  m_control = other.m_control;
  m_textColor = other.m_textColor;
  m_interior = other.m_interior;
  m_font = other.m_font;
  for (int i = 0; i < 4; ++i) m_borders[i] = other.m_borders[i];
  m_hAlign = other.m_hAlign;
  m_vAlign = other.m_vAlign;
  m_enabled = other.m_enabled;
  m_readOnly = other.m_readOnly;
  m_wrap = other.m_wrap;
  m_choices = other.m_choices;
  m_maxLength = other.m_maxLength;
  m_frame3d = other.m_frame3d;
  m_user = other.m_user;
  return *this;
}

CGXStyle::~CGXStyle() = default;

CGXStyle& CGXStyle::SetValue(LPCTSTR value) {
  // The value is kept as text; the numeric overloads format their number and end up here.
  m_value = value;
  m_has |= kValue;
  return *this;
}

CGXStyle& CGXStyle::SetValue(double value) {
  char text[64];
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is stored as "0.3".
  std::snprintf(text, sizeof text, "%.15g", value);
  return SetValue(text);
}

CGXStyle& CGXStyle::SetValue(LONG value) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  return SetValue(text);
}

CGXStyle& CGXStyle::SetValue(DWORD value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
  return SetValue(text);
}

// Reads as far as the text is a number: "12 pcs" gives 12, "2.5" gives 2, and text without a
// leading number gives 0.
LONG CGXStyle::GetLongValue() const { return static_cast<LONG>(std::strtol(m_value, nullptr, 10)); }

double CGXStyle::GetDoubleValue() const { return std::strtod(m_value, nullptr); }

CGXStyle& CGXStyle::SetControl(WORD nControl) {
  m_control = nControl;
  m_has |= kControl;
  return *this;
}

CGXStyle& CGXStyle::SetTextColor(COLORREF color) {
  m_textColor = color;
  m_has |= kTextColor;
  return *this;
}

CGXStyle& CGXStyle::SetInterior(const CGXBrush& brush) {
  m_interior = brush;
  m_has |= kInterior;
  return *this;
}

CGXStyle& CGXStyle::SetFont(const CGXFont& font, GXModifyType mt) {
  // The first font is taken over whole; a later one is merged attribute by attribute, unless
  // gxCopy asks for a replacement.
  if (!Has(kFont) || mt == gxCopy) {
    m_font = font;
  } else {
    m_font.ChangeFont(font, mt);
  }
  m_has |= kFont;
  return *this;
}

unsigned CGXStyle::BorderBit(GXBorderType border) {
  switch (border) {
    case gxBorderLeft: return kBorderLeft;
    case gxBorderRight: return kBorderRight;
    case gxBorderTop: return kBorderTop;
    case gxBorderBottom: return kBorderBottom;
    // Anything but a single side stands for all four.
    default: return kBorderLeft | kBorderRight | kBorderTop | kBorderBottom;
  }
}

CGXStyle& CGXStyle::SetBorders(GXBorderType border, const CGXPen& pen) {
  for (int i = 0; i < 4; ++i) {
    // The side's enumeration value doubles as the index into m_borders, so the four sides have to
    // keep the values 0 to 3.
    if (border == gxBorderAll || border == i) m_borders[i] = pen;
  }
  m_has |= BorderBit(border);
  return *this;
}

const CGXPen& CGXStyle::GetBorders(GXBorderType border) const {
  // For all borders at once the pen in slot 0 stands for the rest, even if the others differ.
  return m_borders[border == gxBorderAll ? 0 : static_cast<int>(border)];
}

BOOL CGXStyle::GetIncludeBorders(GXBorderType border) const {
  unsigned bits = BorderBit(border);
  // "All" is true only if each of the four sides is set; three of them give FALSE.
  return border == gxBorderAll ? ((m_has & bits) == bits ? TRUE : FALSE) : Has(bits);
}

CGXStyle& CGXStyle::SetIncludeBorders(GXBorderType border, BOOL b) { return Include(BorderBit(border), b); }

CGXStyle& CGXStyle::SetHorizontalAlignment(DWORD align) {
  m_hAlign = align;
  m_has |= kHAlign;
  return *this;
}

CGXStyle& CGXStyle::SetVerticalAlignment(DWORD align) {
  m_vAlign = align;
  m_has |= kVAlign;
  return *this;
}

CGXStyle& CGXStyle::SetEnabled(BOOL enabled) {
  m_enabled = enabled ? TRUE : FALSE;
  m_has |= kEnabled;
  return *this;
}

CGXStyle& CGXStyle::SetReadOnly(BOOL readOnly) {
  m_readOnly = readOnly ? TRUE : FALSE;
  m_has |= kReadOnly;
  return *this;
}

CGXStyle& CGXStyle::SetWrapText(BOOL wrap) {
  m_wrap = wrap ? TRUE : FALSE;
  m_has |= kWrap;
  return *this;
}

CGXStyle& CGXStyle::SetChoiceList(LPCTSTR list) {
  m_choices = list;
  m_has |= kChoices;
  return *this;
}

CGXStyle& CGXStyle::SetMaxLength(WORD length) {
  m_maxLength = length;
  m_has |= kMaxLength;
  return *this;
}

CGXStyle& CGXStyle::SetDraw3dFrame(WORD frame) {
  m_frame3d = frame;
  m_has |= kFrame3d;
  return *this;
}

CGXStyle& CGXStyle::SetUserAttribute(WORD nID, LPCTSTR value) {
  // User attributes have no mark in m_has: being in the map is what makes one set.
  m_user[nID] = value;
  return *this;
}

CGXStyle& CGXStyle::SetUserAttribute(WORD nID, LONG value) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  return SetUserAttribute(nID, text);
}

CGXStyle& CGXStyle::SetUserAttribute(WORD nID, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return SetUserAttribute(nID, text);
}

const CString& CGXStyle::GetUserAttribute(WORD nID) const {
  // A shared empty string lets a missing attribute be returned by reference too, without adding it
  // to the map.
  static const CString empty;
  auto it = m_user.find(nID);
  return it != m_user.end() ? it->second : empty;
}

BOOL CGXStyle::GetIncludeUserAttribute(WORD nID) const { return m_user.count(nID) != 0 ? TRUE : FALSE; }

CGXStyle& CGXStyle::SetIncludeUserAttribute(WORD nID, BOOL b) {
  // Excluding an attribute erases its value, so including it again gives an empty text. Including
  // one that is present keeps its value.
  if (!b) m_user.erase(nID);
  else if (m_user.count(nID) == 0) m_user[nID] = CString();
  return *this;
}

void CGXStyle::Free() { *this = CGXStyle(); }

// Merges another style into this one. gxCopy replaces everything, gxRemove empties this style
// without looking at the source, and gxExclude takes away what the source has set; the other modes
// take over attributes.
void CGXStyle::ChangeStyle(const CGXStyle& source, GXModifyType mt) {
  if (mt == gxCopy) {
    *this = source;
    return;
  }
  if (mt == gxRemove) {
    Free();
    return;
  }
  if (mt == gxExclude) {
    // Built-in attributes lose only their mark and keep the value, while user attributes are
    // erased, because the map entry is their mark.
    m_has &= ~source.m_has;
    for (const auto& [id, v] : source.m_user) m_user.erase(id);
    return;
  }
  // If this style has a value and a text colour and the source a text colour and an interior,
  // gxApplyNew takes only the interior, while gxOverride takes both.
  unsigned take = mt == gxApplyNew ? source.m_has & ~m_has : source.m_has;
  if (take & kValue) m_value = source.m_value;
  if (take & kControl) m_control = source.m_control;
  if (take & kTextColor) m_textColor = source.m_textColor;
  if (take & kInterior) m_interior = source.m_interior;
  // Tests the source's marks and not take: under gxApplyNew a font on both sides drops out of
  // take, yet its missing attributes still have to be filled in.
  if (source.m_has & kFont) {
    // Fonts are merged attribute by attribute.
    if (m_has & kFont) {
      m_font.ChangeFont(source.m_font, mt);
    } else {
      m_font = source.m_font;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (take & BorderBit(static_cast<GXBorderType>(i))) m_borders[i] = source.m_borders[i];
  }
  if (take & kHAlign) m_hAlign = source.m_hAlign;
  if (take & kVAlign) m_vAlign = source.m_vAlign;
  if (take & kEnabled) m_enabled = source.m_enabled;
  if (take & kReadOnly) m_readOnly = source.m_readOnly;
  if (take & kWrap) m_wrap = source.m_wrap;
  if (take & kChoices) m_choices = source.m_choices;
  if (take & kMaxLength) m_maxLength = source.m_maxLength;
  if (take & kFrame3d) m_frame3d = source.m_frame3d;
  m_has |= take | (source.m_has & kFont);
  for (const auto& [id, v] : source.m_user) {
    // Only gxOverride replaces a user attribute that is already there.
    if (mt == gxOverride || m_user.count(id) == 0) m_user[id] = v;
  }
}

bool CGXStyle::operator==(const CGXStyle& o) const {
  // The marks have to match first, so the checks below can go by this style's marks alone.
  if (m_has != o.m_has || m_user != o.m_user) return false;
  // An unmarked attribute counts as equal whatever its member holds, so a value left over after
  // gxExclude does not make two styles differ.
  auto same = [&](unsigned bit, bool equal) { return !(m_has & bit) || equal; };
  bool bordersEqual = true;
  for (int i = 0; i < 4; ++i) {
    if (m_has & BorderBit(static_cast<GXBorderType>(i))) bordersEqual = bordersEqual && m_borders[i] == o.m_borders[i];
  }
  return same(kValue, m_value == o.m_value) && same(kControl, m_control == o.m_control) &&
         same(kTextColor, m_textColor == o.m_textColor) && same(kInterior, m_interior == o.m_interior) &&
         same(kFont, m_font == o.m_font) && bordersEqual && same(kHAlign, m_hAlign == o.m_hAlign) &&
         same(kVAlign, m_vAlign == o.m_vAlign) && same(kEnabled, m_enabled == o.m_enabled) &&
         same(kReadOnly, m_readOnly == o.m_readOnly) && same(kWrap, m_wrap == o.m_wrap) &&
         same(kChoices, m_choices == o.m_choices) && same(kMaxLength, m_maxLength == o.m_maxLength) &&
         same(kFrame3d, m_frame3d == o.m_frame3d);
}
