#pragma once
// The last step of an analysis run: the workbook is written, saved, shown to
// the user, and the program ends (returning to its caller).
#include "analysis/decile/decileforms.h"
#include "analysis/rfm/rfmforms.h"

namespace analysisbooks {

// Writes the RFM book of the scored table WorkRFM_1; does not return.
void SP_WriteRfmWorkbook(analysis::RfmProgram &program, const analysis::RfmResult &result, qint64 customers);

// Writes the decile book of the table WorkDesir_1; does not return.
void WriteDecileWorkbook(analysis::DecileProgram &program, const analysis::DecileResult &result, qint64 customers);

} // namespace analysisbooks
