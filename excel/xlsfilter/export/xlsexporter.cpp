// The export run.
#include "xlsexporter.h"

#include "xlslayout.h"

#include <memory>

namespace xls {

int32_t ToExcelExporter::Export() {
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
    {
      // The progress display is open from here to the end of the channel
      // transfer, on every way out.
      auto channels = std::make_unique<ToSliceConvertorExcelGraduator>(&slice);
      auto progress = std::make_unique<ToSliceConvertorProgressCalculator>(channels.get());
      transfer.ConvertorSet(progress.get());
      ToVisitorConfigurator configurator;
      transfer.VisitorAccept(&configurator);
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
    return 0;
  } catch (...) {
    // Codes of the variable getters, texts of the writer, the containers'
    // range errors, memory: all one general failure.
    return 100;
  }
}

}  // namespace xls
