#pragma once
// The screens of the customer import chain: the source choice (TAVV010), the
// text-file source (TAVV011), the workbook source (TAVV012) and the mapping,
// options, error list and result screens of the import itself (TAVV020).
// Each start routine runs inside tav::runProgram after the frame's start.

namespace custimport {

void SP_StartTAVV010();
void SP_StartTAVV011();
void SP_StartTAVV012();
void SP_ImportMappingMain();

} // namespace custimport
