// Frame, formatting and cell records: BOF, STYLE, DIMENSIONS, INDEX, FONT,
// FORMAT, XF, LABELSST and NUMBER.
#include <biff8/records.h>

#include "tables.h"

namespace BIFF8 {
namespace {

BIFF8_ITEMS(kDataTypes, {5, "WorkbookGlobals"}, {6, "VisualBasicModule"}, {0x10, "Worksheet"}, {0x20, "Chart"},
            {0x40, "Biff4MacroSheet"}, {0x100, "WorkspaceFile"});
// The columns are name, body offset, width in bytes, first bit, bit count, form, extra, enum items
// and default, with an item form added for arrays. Both bit columns are 0 for a field that fills
// its word.
const Field kBofFields[] = {
    {"Version", 0, 2, 0, 0, Form::Hex, 0, nullptr, 0x0600},
    {"DataType", 2, 2, 0, 0, Form::Enum, 0, &kDataTypes, 0x0005},
    {"BuildId", 4, 2, 0, 0, Form::Hex, 0, nullptr, 0x0DBB},
    {"BuildYear", 6, 2, 0, 0, Form::Dec, 0, nullptr, 0x07CC},
    {"FileHistoryFlags", 8, 4, 0, 0, Form::Hex, 0, nullptr, 0},
    {"LowestSuitableExcelVersion", 12, 4, 0, 0, Form::Hex, 0, nullptr, 6},
};
// The last number before the rows is the fixed body size, here the end of the final field, 12 + 4
// = 16. It has to agree with the size the constructor passes.
BIFF8_LAYOUT(kBof, 0x0809, "Bof", 16, kBofFields);

BIFF8_ITEMS(kStyleIds, {0, "Normal"}, {1, "RowLevel"}, {2, "ColLevel"}, {3, "Comma"}, {4, "Currency"},
            {5, "Percent"}, {6, "Comma0"}, {7, "Currency0"}, {8, "Hyperlink"}, {9, "FollowedHyperlink"});
// The two forms of STYLE share the XF-index word (rows 0 to 2).
const Field kStyleBuiltInFields[] = {
    {"XfIndex", 0, 2, 0, 0, Form::Group, 2, nullptr, 0},
    {"XfIndex", 0, 2, 0, 12, Form::Dec, 0, nullptr, 0},
    {"BuiltIn", 0, 2, 15, 1, Form::Flag, 0, nullptr, 0},
    {"StyleId", 2, 1, 0, 0, Form::Enum, 0, &kStyleIds, 0},
    {"Level", 3, 1, 0, 0, Form::Dec, 0, nullptr, 0xFF},
};
// Both STYLE layouts have the same id and root name, so only the top bit of the first word tells
// them apart.
BIFF8_LAYOUT(kStyleBuiltIn, 0x0293, "Style", 4, kStyleBuiltInFields);
// Row 3 is where the two forms part. The 2 in the Name row is the width of the string's length
// count, which Describe hands to StringImageGet.
const Field kStyleUserFields[] = {
    {"XfIndex", 0, 2, 0, 0, Form::Group, 2, nullptr, 0},
    {"XfIndex", 0, 2, 0, 12, Form::Dec, 0, nullptr, 0},
    {"BuiltIn", 0, 2, 15, 1, Form::Flag, 0, nullptr, 0},
    {"Name", 2, 0, 0, 0, Form::String, 2, nullptr, 0},
};
BIFF8_LAYOUT(kStyleUser, 0x0293, "Style", 2, kStyleUserFields);

// With every default 0, the zeroed body from the base constructor is already right and
// DefaultsApply is not needed. The hidden row is left out of the description.
const Field kDimensionsFields[] = {
    {"FirstUsedRow", 0, 4, 0, 0, Form::Dec, 0, nullptr, 0},
    {"FirstUnusedRow", 4, 4, 0, 0, Form::Dec, 0, nullptr, 0},
    {"FirstUsedCol", 8, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"FirstUnusedCol", 10, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"reserved", 12, 2, 0, 0, Form::Hidden, 0, nullptr, 0},
};
BIFF8_LAYOUT(kDimensions, 0x0200, "Dimensions", 14, kDimensionsFields);

// The array row has width 0 because its length varies. Its extra column gives the item size, 4
// bytes, and the item form makes each offset print in hex.
const Field kIndexFields[] = {
    {"reserved", 0, 4, 0, 0, Form::Hidden, 0, nullptr, 0},
    {"FirstUsedRow", 4, 4, 0, 0, Form::Dec, 0, nullptr, 0},
    {"FirstUnusedRow", 8, 4, 0, 0, Form::Dec, 0, nullptr, 0},
    {"reserved", 12, 4, 0, 0, Form::Hidden, 0, nullptr, 0},
    {"DbcellOffset", 16, 0, 0, 0, Form::Array, 4, nullptr, 0, Form::Hex},
};
BIFF8_LAYOUT(kIndex, 0x020B, "Index", 16, kIndexFields);

// The list has gaps, so a font colour such as 9 is stored and read normally but described with the
// unknown-item warning.
BIFF8_ITEMS(kColors, {0, "ColorBlack"}, {1, "ColorWhite"}, {2, "ColorRed"}, {3, "ColorGreen"}, {4, "ColorBlue"},
            {5, "ColorYellow"}, {6, "ColorMagenta"}, {7, "ColorCyan"}, {8, "ColorUserBase"}, {64, "ColorSystemLine"},
            {65, "ColorSystemBackground"}, {32767, "ColorSystemFont"});
BIFF8_ITEMS(kEscapements, {0, "NoEscapement"}, {1, "Superscript"}, {2, "Subscript"});
BIFF8_ITEMS(kUnderlines, {0, "NoUnderline"}, {1, "Single"}, {2, "Double"}, {33, "SingleAccounting"},
            {34, "DoubleAccounting"});
BIFF8_ITEMS(kFamilies, {0, "NoFamily"}, {1, "Roman"}, {2, "Swiss"}, {3, "Modern"}, {4, "Script"}, {5, "Decorative"});
BIFF8_ITEMS(kCharsets, {0, "AnsiLatin"}, {1, "Default"}, {2, "Symbol"}, {77, "AppleRoman"},
            {128, "AnsiJapaneseShiftJIS"}, {129, "AnsiKoreanHangul"}, {130, "AnsiKoreanJohab"},
            {134, "AnsiChineseSimplifiedGBK"}, {136, "AnsiChineseTraditionalBIG5"}, {161, "AnsiGreek"},
            {162, "AnsiTurkish"}, {163, "AnsiVietnamese"}, {177, "AnsiHebrew"}, {178, "AnsiArabic"},
            {186, "AnsiBaltic"}, {204, "AnsiCyrillic"}, {222, "AnsiThai"}, {238, "AnsiLatinIICE"}, {255, "OemLatinI"});
// The Flags row must stay directly before its four bit rows, since its extra value makes Describe
// take the next four as children. The default colour 0x7FFF is 32767, the ColorSystemFont entry.
// Name has a one-byte length count, unlike the two-byte counts in STYLE and FORMAT.
const Field kFontFields[] = {
    {"Height", 0, 2, 0, 0, Form::Dec, 0, nullptr, 200},
    {"Flags", 2, 2, 0, 0, Form::Group, 4, nullptr, 0},
    {"Bold", 2, 2, 0, 1, Form::Flag, 0, nullptr, 0},
    {"Italic", 2, 2, 1, 1, Form::Flag, 0, nullptr, 0},
    {"Underlined", 2, 2, 2, 1, Form::Flag, 0, nullptr, 0},
    {"StruckOut", 2, 2, 3, 1, Form::Flag, 0, nullptr, 0},
    {"ColorIndex", 4, 2, 0, 0, Form::Enum, 0, &kColors, 0x7FFF},
    {"Weight", 6, 2, 0, 0, Form::Dec, 0, nullptr, 400},
    {"Escapement", 8, 2, 0, 0, Form::Enum, 0, &kEscapements, 0},
    {"Underline", 10, 1, 0, 0, Form::Enum, 0, &kUnderlines, 0},
    {"Family", 11, 1, 0, 0, Form::Enum, 0, &kFamilies, 2},
    {"Charset", 12, 1, 0, 0, Form::Enum, 0, &kCharsets, 0},
    {"reserved", 13, 1, 0, 0, Form::Hidden, 0, nullptr, 0},
    {"Name", 14, 0, 0, 0, Form::String, 1, nullptr, 0},
};
BIFF8_LAYOUT(kFont, 0x0031, "Font", 14, kFontFields);

// The string begins right after the index word, so the fixed body is 2 bytes and the rest of the
// record belongs to Format.
const Field kFormatFields[] = {
    {"Index", 0, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"Format", 2, 0, 0, 0, Form::String, 2, nullptr, 0},
};
BIFF8_LAYOUT(kFormat, 0x041E, "Format", 2, kFormatFields);

BIFF8_ITEMS(kAlignHor, {0, "HorGeneral"}, {1, "HorLeft"}, {2, "HorCentred"}, {3, "HorRight"}, {4, "HorFilled"},
            {5, "HorJustified"}, {6, "HorCentredAcrossSelection"}, {7, "HorDistributed"});
BIFF8_ITEMS(kAlignVer, {0, "VerTop"}, {1, "VerCentred"}, {2, "VerBottom"}, {3, "VerJustified"},
            {4, "VerDistributed"});
BIFF8_ITEMS(kDirections, {0, "AccordingToContext"}, {1, "LeftToRight"}, {2, "RightToLeft"});
// Shared by the four side borders and the diagonal one, all of them 4-bit fields. The values 14
// and 15 fit but have no name.
BIFF8_ITEMS(kLines, {0, "NoLine"}, {1, "Thin"}, {2, "Medium"}, {3, "Dashed"}, {4, "Dotted"}, {5, "Thick"},
            {6, "Double"}, {7, "Hair"}, {8, "MediumDashed"}, {9, "ThinDashDotted"}, {10, "MediumDashDotted"},
            {11, "ThinDashDotDotted"}, {12, "MediumDashDotDotted"}, {13, "SlantedMediumDashDotted"});
BIFF8_ITEMS(kPatterns, {0, "NoPattern"}, {1, "Filled"}, {2, "Chess"}, {3, "75Percent"}, {4, "25Percent"},
            {5, "BoldHorLines"}, {6, "BoldVerLines"}, {7, "BoldBackSlashes"}, {8, "BoldSlashes"}, {9, "LargeChess"},
            {10, "Fuzzy75Percent"}, {11, "HorLines"}, {12, "VerLines"}, {13, "BackSlashes"}, {14, "Slashes"},
            {15, "Cage"}, {16, "SlopedCage"}, {17, "13Percent"}, {18, "6Percent"});
// Several rows share one word, and the defaults add up within it. At offset 4, locked (1), style
// (4) and parent 4095 << 4 give 0xFFF5; at offset 9, bits 2, 4, 5, 6 and 7 give 0xF4; at offset
// 18, 64 and 65 << 7 give 0x20C0. A few bits have no row, such as bit 3 at offset 4 and bit 25 at
// offset 14; setters leave them as loaded. When a bit row is added, the extra count of its group
// must grow too.
const Field kXfFields[] = {
    {"FontIndex", 0, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"FormatIndex", 2, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"TypeAndProtection", 4, 2, 0, 0, Form::Group, 4, nullptr, 0},
    {"CellIsLocked", 4, 2, 0, 1, Form::Flag, 0, nullptr, 1},
    {"FormulaIsHidden", 4, 2, 1, 1, Form::Flag, 0, nullptr, 0},
    {"StyleXf", 4, 2, 2, 1, Form::Flag, 0, nullptr, 1},
    {"ParentIndex", 4, 2, 4, 12, Form::Dec, 0, nullptr, 4095},
    {"Alignment", 6, 1, 0, 0, Form::Group, 3, nullptr, 0},
    {"AlignmentHor", 6, 1, 0, 3, Form::Enum, 0, &kAlignHor, 0},
    {"Wrapping", 6, 1, 3, 1, Form::Flag, 0, nullptr, 0},
    {"AlignmentVer", 6, 1, 4, 3, Form::Enum, 0, &kAlignVer, 2},
    {"Rotation", 7, 1, 0, 0, Form::Dec, 0, nullptr, 0},
    {"TextFlags", 8, 1, 0, 0, Form::Group, 3, nullptr, 0},
    {"IndentLevel", 8, 1, 0, 4, Form::Dec, 0, nullptr, 0},
    {"ShrinkToFit", 8, 1, 4, 1, Form::Flag, 0, nullptr, 0},
    {"Direction", 8, 1, 6, 2, Form::Enum, 0, &kDirections, 0},
    {"UsedAttributes", 9, 1, 0, 0, Form::Group, 6, nullptr, 0},
    {"UseNumberFormat", 9, 1, 2, 1, Form::Flag, 0, nullptr, 1},
    {"UseFont", 9, 1, 3, 1, Form::Flag, 0, nullptr, 0},
    {"UseTextStyle", 9, 1, 4, 1, Form::Flag, 0, nullptr, 1},
    {"UseBorderStyle", 9, 1, 5, 1, Form::Flag, 0, nullptr, 1},
    {"UseBackgroundStyle", 9, 1, 6, 1, Form::Flag, 0, nullptr, 1},
    {"UseCellProtection", 9, 1, 7, 1, Form::Flag, 0, nullptr, 1},
    {"BorderAndBackgroundStyle1", 10, 4, 0, 0, Form::Group, 8, nullptr, 0},
    {"LeftLineStyle", 10, 4, 0, 4, Form::Enum, 0, &kLines, 0},
    {"RightLineStyle", 10, 4, 4, 4, Form::Enum, 0, &kLines, 0},
    {"TopLineStyle", 10, 4, 8, 4, Form::Enum, 0, &kLines, 0},
    {"BottomLineStyle", 10, 4, 12, 4, Form::Enum, 0, &kLines, 0},
    {"LeftLineColorIndex", 10, 4, 16, 7, Form::Hex, 0, nullptr, 0},
    {"RightLineColorIndex", 10, 4, 23, 7, Form::Hex, 0, nullptr, 0},
    {"DiagonalLineFromTopLeft", 10, 4, 30, 1, Form::Flag, 0, nullptr, 0},
    {"DiagonalLineFromBottomLeft", 10, 4, 31, 1, Form::Flag, 0, nullptr, 0},
    {"BorderAndBackgroundStyle2", 14, 4, 0, 0, Form::Group, 5, nullptr, 0},
    {"TopLineColorIndex", 14, 4, 0, 7, Form::Hex, 0, nullptr, 0},
    {"BottomLineColorIndex", 14, 4, 7, 7, Form::Hex, 0, nullptr, 0},
    {"DiagonalLineColorIndex", 14, 4, 14, 7, Form::Hex, 0, nullptr, 0},
    {"DiagonalLineStyle", 14, 4, 21, 4, Form::Enum, 0, &kLines, 0},
    {"Pattern", 14, 4, 26, 6, Form::Enum, 0, &kPatterns, 0},
    {"PatternStyle", 18, 2, 0, 0, Form::Group, 2, nullptr, 0},
    {"PatternColorIndex", 18, 2, 0, 7, Form::Hex, 0, nullptr, 64},
    {"PatternBackColorIndex", 18, 2, 7, 7, Form::Hex, 0, nullptr, 65},
};
// The last word starts at 18 and is 2 bytes wide, which gives the body of 20.
BIFF8_LAYOUT(kXf, 0x00E0, "Xf", 20, kXfFields);

// The cell holds no text, only an index, and that index is 4 bytes wide where the other fields
// have 2.
const Field kLabelSstFields[] = {
    {"Row", 0, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"Column", 2, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"XfIndex", 4, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"StringIndex", 6, 4, 0, 0, Form::Dec, 0, nullptr, 0},
};
BIFF8_LAYOUT(kLabelSst, 0x00FD, "LabelSst", 10, kLabelSstFields);

// Form Real keeps Value out of the integer paths: DefaultsApply skips it and Describe copies it
// out as a double.
const Field kNumberFields[] = {
    {"Row", 0, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"Column", 2, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"XfIndex", 4, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"Value", 6, 8, 0, 0, Form::Real, 0, nullptr, 0},
};
BIFF8_LAYOUT(kNumber, 0x0203, "Number", 14, kNumberFields);

}  // namespace

// The base constructor zeroes the body first, so DefaultsApply only has to bring in the values
// from the table.
ToRecordBof::ToRecordBof() : ToRecord(kBof, 16) { DefaultsApply(); }
// Accepts exactly 20 bytes, the 4 of the header and the 16 of the body.
void ToRecordBof::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

// STYLE keeps all its fields; the body shows the form BuiltIn selects.
ToRecordStyle::ToRecordStyle() : ToRecord(kStyleUser, 2), name_(u"Style") { Rebuild(); }

// Builds the body again for the form that bit 15 selects. Both branches keep the first two bytes,
// so the XF index survives a switch, and the rest comes from styleId_, level_ or name_. Turning
// BuiltIn on and off again therefore brings the same name back.
void ToRecordStyle::Rebuild() {
  uint16_t word = static_cast<uint16_t>(WordGet(0, 2));
  if (word & 0x8000) {
    LayoutSet(kStyleBuiltIn);
    // The resize comes before the two writes because the user-defined body may be shorter than 4
    // bytes and Body may move.
    Resize(4, 2);
    Body()[2] = styleId_;
    Body()[3] = level_;
  } else {
    LayoutSet(kStyleUser);
    StringImageSet(2, name_, 2);
  }
}

void ToRecordStyle::FromDumpInit(const uint8_t* dump, size_t size) {
  // Eight bytes are the header plus either word, id and level, or word and a two-byte string
  // count.
  if (dump == nullptr || size < 8) Fail("FromDumpInit", "Too small dump size!");
  VariableFromDump(dump, size, 8);
  // The form is known only once the bytes are in place, so the layout is chosen after loading. The
  // members of the other form keep their earlier values.
  if (WordGet(0, 2) & 0x8000) {
    LayoutSet(kStyleBuiltIn);
    styleId_ = Body()[2];
    level_ = Body()[3];
  } else {
    LayoutSet(kStyleUser);
    name_ = StringImageGet(2, 2);
  }
}

// The built-in form is always 4 bytes, but a user-defined name can outgrow one record and has to
// be split inside the string, which starts at offset 2.
HRESULT ToRecordStyle::Write(IStream* stream) {
  if (BuiltInGet()) return ToRecord::Write(stream);
  return WriteSplitString(stream, 2, 2);
}

// Row 1 is the same in both layouts, so the fixed row number works in either form. The field has
// 12 bits: 4095 is accepted and 4096 throws.
void ToRecordStyle::XfIndexSet(uint16_t index) { FieldSet(1, index, "XfIndexSet"); }

// The bit must be set before Rebuild, which reads it from the body to pick the form.
void ToRecordStyle::BuiltInSet(bool builtIn) {
  FieldSet(2, builtIn ? 1 : 0, "BuiltInSet");
  Rebuild();
}

// The id is always remembered but reaches the body only in the built-in form. In the other form
// byte 2 belongs to the name's image and must not be touched.
void ToRecordStyle::StyleIdSet(uint8_t id) {
  styleId_ = id;
  if (BuiltInGet()) Body()[2] = id;
}

// Follows the same rule as StyleIdSet, for byte 3.
void ToRecordStyle::LevelSet(uint8_t level) {
  level_ = level;
  if (BuiltInGet()) Body()[3] = level;
}

// In the built-in form the name is only stored, and it appears in the body once BuiltInSet(false)
// rebuilds it.
void ToRecordStyle::NameSet(const char* name) {
  name_ = ToString(name);
  if (!BuiltInGet()) Rebuild();
}

void ToRecordStyle::NameSet(const char16_t* name) {
  name_ = ToString(name);
  if (!BuiltInGet()) Rebuild();
}

ToRecordDimensions::ToRecordDimensions() : ToRecord(kDimensions, 14) {}
void ToRecordDimensions::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

ToRecordIndex::ToRecordIndex() : ToRecord(kIndex, 16) {}
void ToRecordIndex::FromDumpInit(const uint8_t* dump, size_t size) {
  // The minimum of 20 is the header plus the 16 fixed bytes, so an index with no offsets is valid.
  // A dump of 28 bytes holds two.
  ArrayFromDump(dump, size, 20, 4, "Wrong item size!");
}

ToRecordFont::ToRecordFont() : ToRecord(kFont, 14) {
  // DefaultsApply passes over the String row, so the font name has to be set separately.
  DefaultsApply();
  NameSet(u"Arial");
}
// The 18 bytes cover the header and the fixed part only. A dump that ends there loads, and
// StringImageGet throws later when the name is read.
void ToRecordFont::FromDumpInit(const uint8_t* dump, size_t size) { VariableFromDump(dump, size, 18); }

ToRecordFormat::ToRecordFormat() : ToRecord(kFormat, 2) { FormatSet(u""); }
// Here the minimum is the header and the index word. The format string is not checked while
// loading.
void ToRecordFormat::FromDumpInit(const uint8_t* dump, size_t size) { VariableFromDump(dump, size, 6); }

// A new record is a style XF, not a cell XF, because the StyleXf default is 1 and the parent is
// 4095.
ToRecordXf::ToRecordXf() : ToRecord(kXf, 20) { DefaultsApply(); }
void ToRecordXf::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

ToRecordLabelSst::ToRecordLabelSst() : ToRecord(kLabelSst, 10) {}
// The only valid size is 14 bytes: header, three words and the 4-byte string index.
void ToRecordLabelSst::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

ToRecordNumber::ToRecordNumber() : ToRecord(kNumber, 14) {}
// Needs exactly 18 bytes, with the double in the last eight.
void ToRecordNumber::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

}  // namespace BIFF8
