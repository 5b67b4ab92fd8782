#pragma once
// The C-mode scanner: a subset of the C preprocessor that follows the
// includes of the branches that are taken.
namespace kivo::gendep {

// The macro holding the predefinitions.
inline constexpr const char* C_PREDEFINITION_MACRO = "GENDEP_CDEFINES";

}  // namespace kivo::gendep
