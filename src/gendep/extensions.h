#pragma once
// Extension records and the VPATH lists, made from the template's and the
// built-in .TYPE, .BUILD, .HDR, .HDRPATH, GENDEP_SUFFIX and VPATH macros.
namespace kivo::gendep {

void setup_extensions();

}  // namespace kivo::gendep
