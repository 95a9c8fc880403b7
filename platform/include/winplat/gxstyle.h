// The grid kit's cell styles: what a cell shows and how (value text,
// colours, font, borders, alignment, control, read-only and enabled state,
// user attributes), with the kit's include flags: a style only holds the
// attributes that were set, and combining styles fills in those missing.
// Also the kit's brush, pen and font descriptions and the grid's display
// properties. Implemented by libwingrid.
#pragma once

#include <afxwin.h>
#include <winplat/grid.h>

#include <map>

#define GX_API __attribute__((visibility("default")))

// How a style is put onto another (SetStyleRange, StoreStyleRowCol,
// ChangeStandardStyle, GetStyleRowCol).
enum GXModifyType {
  gxOverride = 0,  // the attributes the new style includes replace the old ones
  gxApplyNew = 1,  // only attributes the old style does not include yet are taken
  gxCopy = 2,      // the new style replaces the old one as a whole
  gxExclude = 3,   // the attributes the new style includes are removed
  gxRemove = 4     // the cell's stored style is removed
};

// Whether an operation is done, undone or redone (the kit's undo; the
// stand-in has no undo and treats all alike).
enum GXCmdType { gxDo = 0, gxUndo = 1, gxRedo = 2, gxRollback = 3 };

// Update techniques of the operations that change the display. Headless
// nothing is drawn: the grid counts the redraws (CGXGridCore::GetRedrawCount).
constexpr UINT GX_UPDATENOW = 0x0001;
constexpr UINT GX_INVALIDATE = 0x0002;
constexpr UINT GX_SMART = 0x0004;
constexpr UINT GX_SCROLLINVIEW = 0x0008;
constexpr UINT GX_NOSHRINKSIZE = 0x0010;
constexpr UINT GX_DISPLAYEDITWND = 0x0020;
constexpr UINT GX_NOSETFOCUS = 0x0040;

// Registered control ids of the kit (the cell types).
constexpr WORD GX_IDS_CTRL_EDIT = 52512;
constexpr WORD GX_IDS_CTRL_STATIC = 52513;  // "Static Text"
constexpr WORD GX_IDS_CTRL_PUSHBTN = 52514;
constexpr WORD GX_IDS_CTRL_RADIOBTN = 52515;
constexpr WORD GX_IDS_CTRL_CHECKBOX = 52516;  // "Checkbox, 1/0"
constexpr WORD GX_IDS_CTRL_COMBOBOX = 52517;
constexpr WORD GX_IDS_CTRL_TEXTFIT = 52518;
constexpr WORD GX_IDS_CTRL_HEADER = 52519;
constexpr WORD GX_IDS_CTRL_LISTBOX = 52520;
constexpr WORD GX_IDS_CTRL_CBS_DROPDOWN = 52521;
constexpr WORD GX_IDS_CTRL_CBS_DROPDOWNLIST = 52522;
constexpr WORD GX_IDS_CTRL_CHECKBOX3D = 52523;  // "Checkbox, 3d-Effect"
// True for the two check-box controls: a click or the space bar on such a
// cell toggles its value between "1" and "0".
inline bool GXIsCheckBoxControl(WORD id) { return id == GX_IDS_CTRL_CHECKBOX || id == GX_IDS_CTRL_CHECKBOX3D; }

// Horizontal alignment (DT_LEFT, DT_CENTER, DT_RIGHT) and vertical
// alignment (DT_TOP, DT_VCENTER, DT_BOTTOM) as the style's values.

// Borders of a cell.
enum GXBorderType { gxBorderLeft = 0, gxBorderRight = 1, gxBorderTop = 2, gxBorderBottom = 3, gxBorderAll = 4 };

// Style attribute ids for SetUserAttribute (any number of the user's own).
constexpr WORD GX_IDS_UA_TOOLTIPTEXT = 52600;

// A pen as the kit describes one: style (PS_SOLID ...), width, colour.
class GX_API CGXPen {
 public:
  CGXPen() = default;
  CGXPen(UINT style, int width, COLORREF color) : lopnStyle(style), lopnWidth(width), lopnColor(color) {}
  CGXPen& SetStyle(UINT style) { lopnStyle = style; return *this; }
  CGXPen& SetWidth(int width) { lopnWidth = width; return *this; }
  CGXPen& SetColor(COLORREF color) { lopnColor = color; return *this; }
  UINT GetStyle() const { return lopnStyle; }
  int GetWidth() const { return lopnWidth; }
  COLORREF GetColor() const { return lopnColor; }
  bool operator==(const CGXPen& o) const = default;

  UINT lopnStyle = PS_SOLID;
  int lopnWidth = 1;
  COLORREF lopnColor = 0;
};

// A brush: style (BS_SOLID ...), colour, hatch; a background colour.
class GX_API CGXBrush {
 public:
  CGXBrush() = default;
  CGXBrush(UINT style, COLORREF color, LONG hatch = 0) : lbStyle(style), lbColor(color), lbHatch(hatch) {}
  // A solid brush of the colour (the kit's shortcut for interiors).
  CGXBrush(COLORREF color) : lbStyle(BS_SOLID), lbColor(color) {}  // NOLINT(google-explicit-constructor)
  CGXBrush& SetStyle(UINT style) { lbStyle = style; return *this; }
  CGXBrush& SetColor(COLORREF color) { lbColor = color; return *this; }
  CGXBrush& SetBkColor(COLORREF color) { lbBkColor = color; return *this; }
  CGXBrush& SetHatch(LONG hatch) { lbHatch = hatch; return *this; }
  UINT GetStyle() const { return lbStyle; }
  COLORREF GetColor() const { return lbColor; }
  COLORREF GetBkColor() const { return lbBkColor; }
  LONG GetHatch() const { return lbHatch; }
  bool operator==(const CGXBrush& o) const = default;

  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = RGB(255, 255, 255);
  LONG lbHatch = 0;
  COLORREF lbBkColor = RGB(255, 255, 255);
};

// A font description; like a style it only holds the attributes set (face,
// size in points, weight, italic, underline, strike-out, character set,
// pitch and family). Made from a LOGFONT, it holds them all.
class GX_API CGXFont {
 public:
  CGXFont() = default;
  // From a logical font: face, weight, italic, underline, strike-out,
  // character set, pitch and family, and the size (points = |height| * 3 / 4
  // for a negative height, the cell height otherwise: as given).
  explicit CGXFont(const LOGFONT& lf);
  CGXFont& SetFaceName(LPCTSTR face);
  CGXFont& SetSize(double points);
  CGXFont& SetWeight(LONG weight);
  CGXFont& SetBold(BOOL bold);
  CGXFont& SetItalic(BOOL italic);
  CGXFont& SetUnderline(BOOL underline);
  CGXFont& SetStrikeOut(BOOL strikeOut);
  CGXFont& SetCharSet(BYTE charSet);
  CGXFont& SetLogFont(const LOGFONT& lf);
  CString GetFaceName() const { return m_face; }
  double GetSize() const { return m_size; }
  LONG GetWeight() const { return m_weight; }
  BOOL GetBold() const { return m_weight >= FW_BOLD; }
  BOOL GetItalic() const { return m_italic; }
  BOOL GetUnderline() const { return m_underline; }
  BOOL GetStrikeOut() const { return m_strikeOut; }
  BYTE GetCharSet() const { return m_charSet; }
  // The logical font the description stands for (unset fields as a
  // LOGFONT of zeros has them; the size as a height in pixels).
  LOGFONT GetLogFontResult() const;
  const LOGFONT& GetLogFontRef() const;
  BOOL GetIncludeFaceName() const { return m_has & kFace ? TRUE : FALSE; }
  BOOL GetIncludeSize() const { return m_has & kSize ? TRUE : FALSE; }
  BOOL GetIncludeWeight() const { return m_has & kWeight ? TRUE : FALSE; }
  BOOL GetIncludeBold() const { return GetIncludeWeight(); }
  BOOL GetIncludeItalic() const { return m_has & kItalic ? TRUE : FALSE; }
  // Attributes of other that this font does not have yet (gxApplyNew) or
  // all of other's (gxOverride).
  void ChangeFont(const CGXFont& other, GXModifyType mt);
  bool operator==(const CGXFont& o) const;

 private:
  enum : unsigned {
    kFace = 1, kSize = 2, kWeight = 4, kItalic = 8, kUnderline = 16, kStrikeOut = 32, kCharSet = 64, kPitch = 128
  };
  unsigned m_has = 0;
  CString m_face;
  double m_size = 0;
  LONG m_weight = FW_NORMAL;
  BOOL m_italic = FALSE;
  BOOL m_underline = FALSE;
  BOOL m_strikeOut = FALSE;
  BYTE m_charSet = 0;
  BYTE m_pitchAndFamily = 0;
  mutable LOGFONT m_result{};
};

// The look and content of a cell (or row, column, table): each attribute is
// held only once set (GetIncludeXxx tells; SetIncludeXxx(FALSE) drops it).
class GX_API CGXStyle : public CObject {
 public:
  CGXStyle() = default;
  CGXStyle(const CGXStyle& other);
  CGXStyle& operator=(const CGXStyle& other);
  ~CGXStyle() override;

  // The value: a text; numbers are kept as their text ("1", "2.5").
  CGXStyle& SetValue(LPCTSTR value);
  CGXStyle& SetValue(const CString& value) { return SetValue(static_cast<LPCTSTR>(value)); }
  CGXStyle& SetValue(double value);
  CGXStyle& SetValue(LONG value);
  CGXStyle& SetValue(DWORD value);
  CGXStyle& SetValue(WORD value) { return SetValue(static_cast<DWORD>(value)); }
  CGXStyle& SetValue(short value) { return SetValue(static_cast<LONG>(value)); }
  // Windows code writes long literals (1L) where LONG is long.
  CGXStyle& SetValue(long value) { return SetValue(static_cast<double>(value)); }
  CGXStyle& SetValue(unsigned long value) { return SetValue(static_cast<double>(value)); }
  const CString& GetValue() const { return m_value; }
  const CString& GetValueRef() const { return m_value; }
  LONG GetLongValue() const;
  double GetDoubleValue() const;
  BOOL GetIncludeValue() const { return Has(kValue); }
  CGXStyle& SetIncludeValue(BOOL b) { return Include(kValue, b); }

  CGXStyle& SetControl(WORD nControl);
  WORD GetControl() const { return m_control; }
  BOOL GetIncludeControl() const { return Has(kControl); }
  CGXStyle& SetIncludeControl(BOOL b) { return Include(kControl, b); }

  CGXStyle& SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_textColor; }
  BOOL GetIncludeTextColor() const { return Has(kTextColor); }
  CGXStyle& SetIncludeTextColor(BOOL b) { return Include(kTextColor, b); }

  CGXStyle& SetInterior(const CGXBrush& brush);
  CGXStyle& SetInterior(COLORREF color) { return SetInterior(CGXBrush(color)); }
  const CGXBrush& GetInterior() const { return m_interior; }
  const CGXBrush& GetInteriorRef() const { return m_interior; }
  BOOL GetIncludeInterior() const { return Has(kInterior); }
  CGXStyle& SetIncludeInterior(BOOL b) { return Include(kInterior, b); }

  // Font attributes are merged with those already set (gxOverride).
  CGXStyle& SetFont(const CGXFont& font, GXModifyType mt = gxOverride);
  const CGXFont& GetFont() const { return m_font; }
  const CGXFont& GetFontRef() const { return m_font; }
  BOOL GetIncludeFont() const { return Has(kFont); }
  CGXStyle& SetIncludeFont(BOOL b) { return Include(kFont, b); }

  CGXStyle& SetBorders(GXBorderType border, const CGXPen& pen);
  const CGXPen& GetBorders(GXBorderType border) const;
  BOOL GetIncludeBorders(GXBorderType border = gxBorderAll) const;
  CGXStyle& SetIncludeBorders(GXBorderType border, BOOL b);

  CGXStyle& SetHorizontalAlignment(DWORD align);
  DWORD GetHorizontalAlignment() const { return m_hAlign; }
  BOOL GetIncludeHorizontalAlignment() const { return Has(kHAlign); }
  CGXStyle& SetIncludeHorizontalAlignment(BOOL b) { return Include(kHAlign, b); }
  CGXStyle& SetVerticalAlignment(DWORD align);
  DWORD GetVerticalAlignment() const { return m_vAlign; }
  BOOL GetIncludeVerticalAlignment() const { return Has(kVAlign); }
  CGXStyle& SetIncludeVerticalAlignment(BOOL b) { return Include(kVAlign, b); }

  CGXStyle& SetEnabled(BOOL enabled);
  BOOL GetEnabled() const { return m_enabled; }
  BOOL GetIncludeEnabled() const { return Has(kEnabled); }
  CGXStyle& SetIncludeEnabled(BOOL b) { return Include(kEnabled, b); }

  CGXStyle& SetReadOnly(BOOL readOnly);
  BOOL GetReadOnly() const { return m_readOnly; }
  BOOL GetIncludeReadOnly() const { return Has(kReadOnly); }
  CGXStyle& SetIncludeReadOnly(BOOL b) { return Include(kReadOnly, b); }

  CGXStyle& SetWrapText(BOOL wrap);
  BOOL GetWrapText() const { return m_wrap; }
  BOOL GetIncludeWrapText() const { return Has(kWrap); }

  // Items of a combo or list-box cell, one per line ("a\nb\nc").
  CGXStyle& SetChoiceList(LPCTSTR list);
  const CString& GetChoiceList() const { return m_choices; }
  const CString& GetChoiceListRef() const { return m_choices; }
  BOOL GetIncludeChoiceList() const { return Has(kChoices); }
  CGXStyle& SetIncludeChoiceList(BOOL b) { return Include(kChoices, b); }

  CGXStyle& SetMaxLength(WORD length);
  WORD GetMaxLength() const { return m_maxLength; }
  BOOL GetIncludeMaxLength() const { return Has(kMaxLength); }

  CGXStyle& SetDraw3dFrame(WORD frame);
  WORD GetDraw3dFrame() const { return m_frame3d; }
  BOOL GetIncludeDraw3dFrame() const { return Has(kFrame3d); }

  CGXStyle& SetUserAttribute(WORD nID, LPCTSTR value);
  CGXStyle& SetUserAttribute(WORD nID, LONG value);
  CGXStyle& SetUserAttribute(WORD nID, double value);
  // Empty when the attribute is not set.
  const CString& GetUserAttribute(WORD nID) const;
  BOOL GetIncludeUserAttribute(WORD nID) const;
  CGXStyle& SetIncludeUserAttribute(WORD nID, BOOL b);

  // Every attribute dropped.
  void Free();
  // Puts source onto this style as the modify type says (gxOverride: the
  // attributes source includes replace these; gxApplyNew: only those this
  // style lacks; gxCopy: source as a whole; gxExclude: those source
  // includes are dropped).
  void ChangeStyle(const CGXStyle& source, GXModifyType mt);
  // Fills in what this style lacks from the more general style (a row's,
  // column's or the standard style).
  CGXStyle& LoadBaseStyle(const CGXStyle& base) {
    ChangeStyle(base, gxApplyNew);
    return *this;
  }
  bool IsEmpty() const { return m_has == 0 && m_user.empty(); }
  CGXStyle* Clone() const { return new CGXStyle(*this); }
  bool operator==(const CGXStyle& o) const;

 private:
  enum : unsigned {
    kValue = 1u << 0, kControl = 1u << 1, kTextColor = 1u << 2, kInterior = 1u << 3, kFont = 1u << 4,
    kHAlign = 1u << 5, kVAlign = 1u << 6, kEnabled = 1u << 7, kReadOnly = 1u << 8, kWrap = 1u << 9,
    kChoices = 1u << 10, kMaxLength = 1u << 11, kFrame3d = 1u << 12,
    kBorderLeft = 1u << 13, kBorderRight = 1u << 14, kBorderTop = 1u << 15, kBorderBottom = 1u << 16
  };
  BOOL Has(unsigned bit) const { return (m_has & bit) != 0 ? TRUE : FALSE; }
  CGXStyle& Include(unsigned bit, BOOL b) {
    if (b) m_has |= bit; else m_has &= ~bit;
    return *this;
  }
  static unsigned BorderBit(GXBorderType border);

  unsigned m_has = 0;
  CString m_value;
  WORD m_control = 0;
  COLORREF m_textColor = 0;
  CGXBrush m_interior;
  CGXFont m_font;
  CGXPen m_borders[4];
  DWORD m_hAlign = DT_LEFT;
  DWORD m_vAlign = DT_TOP;
  BOOL m_enabled = TRUE;
  BOOL m_readOnly = FALSE;
  BOOL m_wrap = FALSE;
  CString m_choices;
  WORD m_maxLength = 0;
  WORD m_frame3d = 0;
  std::map<WORD, CString> m_user;
};

// The grid's display settings (grid lines, header marks, colours).
class GX_API CGXProperties : public CObject {
 public:
  CGXProperties() = default;
  void SetDisplayHorzLines(BOOL b) { m_horzLines = b; }
  BOOL GetDisplayHorzLines() const { return m_horzLines; }
  void SetDisplayVertLines(BOOL b) { m_vertLines = b; }
  BOOL GetDisplayVertLines() const { return m_vertLines; }
  void SetDisplay3dButtons(BOOL b) { m_3dButtons = b; }
  BOOL GetDisplay3dButtons() const { return m_3dButtons; }
  // The header of the current cell's row / column is marked.
  void SetMarkRowHeader(BOOL b) { m_markRowHeader = b; }
  BOOL GetMarkRowHeader() const { return m_markRowHeader; }
  void SetMarkColHeader(BOOL b) { m_markColHeader = b; }
  BOOL GetMarkColHeader() const { return m_markColHeader; }
  void SetColor(WORD nIndex, COLORREF color) { m_colors[nIndex] = color; }
  COLORREF GetColor(WORD nIndex) const {
    auto it = m_colors.find(nIndex);
    return it != m_colors.end() ? it->second : 0;
  }
  void SetBlackWhite(BOOL b) { m_blackWhite = b; }
  void SetPrintHorzLines(BOOL b) { m_printHorz = b; }
  void SetPrintVertLines(BOOL b) { m_printVert = b; }

 private:
  BOOL m_horzLines = TRUE;
  BOOL m_vertLines = TRUE;
  BOOL m_3dButtons = TRUE;
  BOOL m_markRowHeader = TRUE;
  BOOL m_markColHeader = TRUE;
  BOOL m_blackWhite = FALSE;
  BOOL m_printHorz = TRUE;
  BOOL m_printVert = TRUE;
  std::map<WORD, COLORREF> m_colors;
};
