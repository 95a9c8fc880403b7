// The export run.
#include "xlsexporter.h"

#include "xlslayout.h"
#include "xlstext.h"
#include "xlsvars.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace xls {

namespace {

// "des Kanals 2" or "der Kan\xe4le 1, 3" with the values counted.
std::string ValuesOfChannels(const std::map<int32_t, int32_t>& counts) {
  long values = 0;
  std::string list;
  for (const auto& [channel, n] : counts) {
    values += n;
    if (!list.empty()) list += ", ";
    list += std::to_string(channel);
  }
  return std::to_string(values) + (counts.size() == 1 ? " Werte des Kanals " : " Werte der Kan\xe4le ") + list;
}

// What the workbook does not hold of the channels, in words: the values
// beyond the last row and those that are no number; empty when it holds
// all.
std::string LeftOutWords(const std::map<int32_t, int32_t>& cuts, const std::map<int32_t, int32_t>& specials) {
  std::string words;
  if (!cuts.empty()) words = ValuesOfChannels(cuts) + " stehen hinter der Zeile 65536 und wurden nicht geschrieben.";
  if (!specials.empty()) {
    if (!words.empty()) words += ' ';
    words += ValuesOfChannels(specials) + " sind NaN oder unendlich und stehen als leere Zellen in der Arbeitsmappe.";
  }
  return words;
}

// The workbook writer's failures in words.
std::string WriterWords(const char* text, const std::u16string& file) {
  const std::string path = AnsiFromWide(file);
  char words[400];
  if (std::strstr(text, "read-only") != nullptr) {
    std::snprintf(words, sizeof words, "Die Datei \"%.200s\" ist schreibgesch\xfctzt.", path.c_str());
  } else if (std::strstr(text, "StorageCreate") != nullptr) {
    std::snprintf(words, sizeof words,
                  "Die Datei \"%.200s\" kann nicht angelegt werden (fehlt der Ordner, oder darf dort nicht "
                  "geschrieben werden?).",
                  path.c_str());
  } else if (std::strstr(text, "cannot replace") != nullptr) {
    std::snprintf(words, sizeof words, "Die Datei \"%.200s\" konnte nicht ersetzt werden.", path.c_str());
  } else {
    std::snprintf(words, sizeof words, "Die Arbeitsmappe \"%.200s\" konnte nicht geschrieben werden.", path.c_str());
  }
  return words;
}

}  // namespace

int32_t ToExcelExporter::Export(std::string* reason) {
  std::u16string file;
  const auto fail = [&](std::string words) {
    if (reason != nullptr) *reason = std::move(words);
    return 100;
  };
  try {
    ToMatrixParallel sourceMatrix;
    ToWrapperVorlan source;
    sourceMatrix.WrapperSet(&source);
    ToMatrixParallel destinationMatrix;
    ToWrapperExcel destination;
    destinationMatrix.WrapperSet(&destination);
    ToMatrixTransferInterface transfer;
    ToGuru plan;
    ToSlice slice;
    transfer.GuruSet(&plan);
    transfer.SourceSet(&sourceMatrix);
    transfer.DestinationSet(&destinationMatrix);
    transfer.SliceSet(&slice);
    ToVisitorConfigurator configurator;
    {
      // The progress display is open from here to the end of the channel
      // transfer, on every way out.
      auto channels = std::make_unique<ToSliceConvertorExcelGraduator>(&slice);
      auto progress = std::make_unique<ToSliceConvertorProgressCalculator>(channels.get());
      transfer.ConvertorSet(progress.get());
      transfer.VisitorAccept(&configurator);
      file = destination.strFile;
      if (destination.vecSheets.empty()) {
        // Nothing selected: no file, as the variables ask, but said.
        WarningMessageShow(kMsgNothingWritten,
                           "Weder Kan\xe4le (EXCELChnCount, EXCELExpChn) noch Zeilen der Eigenschaften (EXCELExpDS...) "
                           "sind ausgew\xe4hlt.");
      }
      destination.WriterCreate();
      transfer.Transfer();
      channels.reset();
      progress.reset();
    }
    ToSliceConvertorExcelGraduatorDSP properties(&slice);
    transfer.ConvertorSet(&properties);
    ToVisitorConfiguratorDSP configuratorDsp;
    transfer.VisitorAccept(&configuratorDsp);
    transfer.Transfer();
    destination.WriterClose();
    // The workbook is complete; what it could not hold the user learns.
    const std::string left = LeftOutWords(configurator.cuts, source.SpecialCountsGet());
    if (!left.empty()) WarningMessageShow(kMsgValuesLeftOut, left.c_str());
    return 0;
  } catch (const ToExportFailure& failure) {
    return fail(failure.words);
  } catch (const char* text) {
    return fail(WriterWords(text != nullptr ? text : "", file));
  } catch (int32_t code) {
    char words[128];
    std::snprintf(words, sizeof words, "Eine Variable der Ausgabe konnte nicht gelesen werden (Fehler %d).",
                  static_cast<int>(code));
    return fail(words);
  } catch (const std::bad_alloc&) {
    return fail("Nicht genug Speicher.");
  } catch (...) {
    // The containers' range errors and the rest: one general failure.
    return fail({});
  }
}

}  // namespace xls
