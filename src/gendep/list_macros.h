#pragma once
// The list macros SRCS, OBJS, HDRS and EXTHDRS: defined at PREC_INTERNAL
// with MF_FILE_LIST so that a template's own definitions of them are
// ignored and their definition lines are rewritten with the lists. Their
// value is the list's names separated by blanks, which is what a template
// that expands one gets.
#include "gendep/file_items.h"
#include "shared/macros.h"

namespace kivo::gendep {

void define_list_macros();

// The list a macro stands for; nullptr for any macro without MF_FILE_LIST.
FileList* file_list_of(const Macro& macro);

}  // namespace kivo::gendep
