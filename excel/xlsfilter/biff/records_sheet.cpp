// Sheet-structure records: ROW, DBCELL, WINDOW2, EOF, BOUNDSHEET, LABEL.
#include <biff8/records.h>

#include "tables.h"

namespace BIFF8 {
namespace {

const Field kRowFields[] = {
    {"Index", 0, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"FirstUsedCell", 2, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"FirstUnusedCell", 4, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"Height", 6, 2, 0, 0, Form::Group, 2, nullptr, 0},
    {"Height", 6, 2, 0, 15, Form::Dec, 0, nullptr, 255},
    {"DefaultHeight", 6, 2, 15, 1, Form::Flag, 0, nullptr, 0},
    {"reserved", 8, 4, 0, 0, Form::Hidden, 0, nullptr, 0},
    {"Flags", 12, 4, 0, 0, Form::Group, 8, nullptr, 0},
    {"OutlineLevel", 12, 4, 0, 3, Form::Dec, 0, nullptr, 0},
    {"OutlineGroupMark", 12, 4, 4, 1, Form::Flag, 0, nullptr, 0},
    {"Hidden", 12, 4, 5, 1, Form::Flag, 0, nullptr, 0},
    {"HeightsDoNotMatch", 12, 4, 6, 1, Form::Flag, 0, nullptr, 0},
    {"RowHasDefaultXf", 12, 4, 7, 1, Form::Flag, 0, nullptr, 0},
    {"DefaultXfIndex", 12, 4, 16, 12, Form::Hex, 0, nullptr, 0},
    {"AddSpaceAbove", 12, 4, 28, 1, Form::Flag, 0, nullptr, 0},
    {"AddSpaceBelow", 12, 4, 29, 1, Form::Flag, 0, nullptr, 0},
};
BIFF8_LAYOUT(kRow, 0x0208, "Row", 16, kRowFields);

const Field kDbCellFields[] = {
    {"FirstRowOffset", 0, 4, 0, 0, Form::Hex, 0, nullptr, 0},
    {"FirstCellOffset", 4, 0, 0, 0, Form::Array, 2, nullptr, 0, Form::Hex},
};
BIFF8_LAYOUT(kDbCell, 0x00D7, "DbCell", 4, kDbCellFields);

const Field kWindow2Fields[] = {
    {"Flags", 0, 2, 0, 0, Form::Group, 12, nullptr, 0},
    {"ShowFormulas", 0, 2, 0, 1, Form::Flag, 0, nullptr, 0},
    {"ShowGridLines", 0, 2, 1, 1, Form::Flag, 0, nullptr, 1},
    {"ShowSheetHeaders", 0, 2, 2, 1, Form::Flag, 0, nullptr, 1},
    {"FreezePanes", 0, 2, 3, 1, Form::Flag, 0, nullptr, 0},
    {"ShowZeroValues", 0, 2, 4, 1, Form::Flag, 0, nullptr, 1},
    {"AutoGridLineColor", 0, 2, 5, 1, Form::Flag, 0, nullptr, 1},
    {"RightToLeftColumns", 0, 2, 6, 1, Form::Flag, 0, nullptr, 0},
    {"ShowOutlineSymbols", 0, 2, 7, 1, Form::Flag, 0, nullptr, 0},
    {"RemoveSplitsIfPaneFreezeIsRemoved", 0, 2, 8, 1, Form::Flag, 0, nullptr, 1},
    {"SheetSelected", 0, 2, 9, 1, Form::Flag, 0, nullptr, 1},
    {"SheetVisible", 0, 2, 10, 1, Form::Flag, 0, nullptr, 1},
    {"PageBreakPreview", 0, 2, 11, 1, Form::Flag, 0, nullptr, 0},
    {"FirstVisibleRow", 2, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"FirstVisibleCol", 4, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"GridLineColorIndex", 6, 2, 0, 0, Form::Hex, 0, nullptr, 0},
    {"reserved", 8, 2, 0, 0, Form::Hidden, 0, nullptr, 0},
    {"PreviewMagnificationFactor", 10, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"MagnificationFactor", 12, 2, 0, 0, Form::Dec, 0, nullptr, 0},
};
BIFF8_LAYOUT(kWindow2, 0x023E, "Window2", 18, kWindow2Fields);

const RecordLayout kEof = {0x000A, "Eof", 0, nullptr, 0};

BIFF8_ITEMS(kVisibility, {0, "Visible"}, {1, "Hidden"}, {2, "StrongHidden"});
BIFF8_ITEMS(kSheetTypes, {0, "Worksheet"}, {2, "Chart"}, {6, "VisualBasicModule"});
const Field kBoundSheetFields[] = {
    {"BofPosition", 0, 4, 0, 0, Form::Hex, 0, nullptr, 0},
    {"Visibility", 4, 1, 0, 0, Form::Enum, 0, &kVisibility, 0},
    {"SheetType", 5, 1, 0, 0, Form::Enum, 0, &kSheetTypes, 0},
    {"Name", 6, 0, 0, 0, Form::String, 1, nullptr, 0},
};
BIFF8_LAYOUT(kBoundSheet, 0x0085, "BoundSheet", 6, kBoundSheetFields);

const Field kLabelFields[] = {
    {"Row", 0, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"Column", 2, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"XfIndex", 4, 2, 0, 0, Form::Dec, 0, nullptr, 0},
    {"Value", 6, 0, 0, 0, Form::String, 2, nullptr, 0},
};
BIFF8_LAYOUT(kLabel, 0x0204, "Label", 6, kLabelFields);

}  // namespace

ToRecordRow::ToRecordRow() : ToRecord(kRow, 16) { DefaultsApply(); }
void ToRecordRow::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

ToRecordDbCell::ToRecordDbCell() : ToRecord(kDbCell, 4) {}
void ToRecordDbCell::FromDumpInit(const uint8_t* dump, size_t size) {
  ArrayFromDump(dump, size, 8, 2, "Wrong item size!");
}

ToRecordWindow2::ToRecordWindow2() : ToRecord(kWindow2, 18) { DefaultsApply(); }
void ToRecordWindow2::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

ToRecordEof::ToRecordEof() : ToRecord(kEof, 0) {}
void ToRecordEof::FromDumpInit(const uint8_t* dump, size_t size) { FixedFromDump(dump, size); }

ToRecordBoundSheet::ToRecordBoundSheet() : ToRecord(kBoundSheet, 6) { NameSet(u"Sheet"); }
void ToRecordBoundSheet::FromDumpInit(const uint8_t* dump, size_t size) { VariableFromDump(dump, size, 10); }

ToRecordLabel::ToRecordLabel() : ToRecord(kLabel, 6) { ValueSet(u""); }
void ToRecordLabel::FromDumpInit(const uint8_t* dump, size_t size) { VariableFromDump(dump, size, 10); }

}  // namespace BIFF8
