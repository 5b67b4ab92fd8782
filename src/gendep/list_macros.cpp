/*
 * Publishes the file lists as macros and leads from such a macro back to its list. One table pairs
 * names with lists and serves both directions.
 */
#include "gendep/list_macros.h"

#include <string>

#include "gendep/gendep_state.h"
#include "shared/names.h"

namespace kivo::gendep {
namespace {

struct ListMacro {
    const char* name;
    // A pointer to member, so the constant table holds for whichever run is current when it is
    // used.
    FileList FileLists::*list;
};

// In the order they are defined.
const ListMacro list_macros[] = {
    {"OBJS", &FileLists::objs},
    {"SRCS", &FileLists::srcs},
    {"EXTHDRS", &FileLists::exthdrs},
    {"HDRS", &FileLists::hdrs},
};

std::string names_of(FileList& list) {
    std::string text;
    for (const FileItem& item : list) {
        if (!text.empty()) text += ' ';
        text += item.written_name();
    }
    return text;
}

}  // namespace

void define_list_macros() {
    bool headers = gendep_options().dependency_mode != DEP_NONE;
    for (const ListMacro& entry : list_macros) {
        FileList& list = file_lists().*entry.list;
        bool is_header_list = entry.list == &FileLists::exthdrs || entry.list == &FileLists::hdrs;
        // Without dependency generation the header macros are not defined here, so a template's
        // own HDRS lines are not replaced by an empty list.
        if (is_header_list && !headers) continue;
        Macro* m = macro_define(entry.name, names_of(list), MF_FILE_LIST, PREC_INTERNAL);
        // The record may have been made earlier (an environment variable of
        // that name), without the flag.
        m->flags |= MF_FILE_LIST;
    }
}

FileList* file_list_of(const Macro& macro) {
    // The flag is tested before the name: a macro merely called OBJS is not taken for the list.
    if (!(macro.flags & MF_FILE_LIST)) return nullptr;
    for (const ListMacro& entry : list_macros)
        if (names_equal(macro.name, entry.name)) return &(file_lists().*entry.list);
    return nullptr;
}

}  // namespace kivo::gendep
