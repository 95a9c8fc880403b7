// What the dialogs of the sound blocks share: the dialog base, the spin
// steps and the extended-buffer dialog both blocks open. The dialogs write
// every change straight into the block; the block's EditParameters keeps
// copies and puts them back when the dialog is cancelled.
#pragma once

#include <afxwin.h>

#include "soundblocks.h"

namespace sound {

// What the dialogs share: fields read back as numbers (at most 20
// characters), numbers shown by a format, help with its fallback, and the
// range check of OK.
class TOSoundDlg : public CDialog {
 public:
  explicit TOSoundDlg(UINT templateId) : CDialog(templateId) {}

 protected:
  LONG FieldLong(int id) const;
  double FieldDouble(int id) const;
  void ShowLong(int id, const char* format, unsigned long value);
  void ShowDouble(int id, const char* format, double value);
  void Enable(int id, bool on);
  // nKelHelpShow with the context; the class library's help when hostplug
  // has none.
  void Help(LONG context);
  // OK's check of minimum and maximum: a message box and the focus on the
  // minimum's field when they are not a range; true when they are.
  bool RangeOk(double minimum, double maximum, UINT captionId, int minimumField);
};

// The controls of the parameters both blocks share, by id, and how the
// dialog shows them.
struct TOFormatControls {
  int device, rate, rateSpin, channels, channelsSpin, minimum, minimumSpin, maximum, maximumSpin;
  const char* maximumSpinFormat;  // the number a maximum spin step shows
  bool input;                     // the device list shows the input names (else the output names)
  UINT errorCaption;              // caption of OK's range message
};

// A block's dialog over the shared parameters: the device list, rate,
// channels, minimum and maximum with their spins, OK's range check and the
// extended-buffer dialog.
class TOFormatDlg : public TOSoundDlg {
 public:
  TOFormatDlg(UINT templateId, TOSoundFormat& format, const TOFormatControls& controls)
      : TOSoundDlg(templateId), m_fmt(format), m_ids(controls) {}

 protected:
  // The device list and the fields, minimum before maximum: each field's
  // change notice recomputes the range.
  void ShowFormat();
  void ReadDevice();
  void ReadMaximum();
  void ReadMinimum();
  void ReadChannels() { m_fmt.SetChannels(FieldLong(m_ids.channels)); }
  void ReadRate() { m_fmt.lRate = FieldLong(m_ids.rate); }
  // One step of a spin of the shared fields; false for another spin.
  bool SpinFormat(int spin, int direction);
  void OpenExtendedBuffer(LONG& savedSize, SHORT& savedFlag);
  void OnOK() override;

  TOSoundFormat& m_fmt;
  const TOFormatControls& m_ids;
};

// The spin arrows of the dialogs: +1 up (line-up), -1 down (line-down), 0
// any other code; the id of the spin; and the steps of its field.
int SpinDirection(UINT code);
int SpinId(CScrollBar* bar);
// The channel spin stays within 1..2.
LONG StepChannels(LONG channels, int direction);
LONG StepRate(LONG rate, int direction);
double StepLevel(double value, int direction);
LONG StepPower(LONG value, int direction);

// The extended capture buffer: its size and whether it is on, with the
// saved copies that Cancel restores.
class TOExtendedBufferDlg : public TOSoundDlg {
 public:
  TOExtendedBufferDlg(LONG& size, SHORT& flag, LONG& savedSize, SHORT& savedFlag)
      : TOSoundDlg(103), m_size(size), m_flag(flag), m_savedSize(savedSize), m_savedFlag(savedFlag) {}

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg void OnActive();
  afx_msg void OnSize();
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  DECLARE_MESSAGE_MAP()

 private:
  void EnableSize();
  LONG& m_size;
  SHORT& m_flag;
  LONG& m_savedSize;
  SHORT& m_savedFlag;
};

}  // namespace sound
