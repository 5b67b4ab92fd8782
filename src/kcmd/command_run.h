#pragma once
// Running a parsed command line: lists, pipelines and the commands in
// them.
#include <string_view>

#include "kcmd/command_line.h"
#include "kcmd/interpreter.h"

namespace kivo {

// What a simple command is, by its first word.
enum class CommandKind {
    none,      // only redirections
    control,   // rem, if, goto, shift, call: batch control
    batch,     // a .bat file named as such
    internal,  // one of the interpreter's own commands
    program    // anything else: a program to start
};

// The command's text without a leading `@` and blanks.
std::string_view command_text(const Stage& stage);
CommandKind command_kind(std::string_view text);

// Runs one command of a pipeline in this process.
void run_stage(const Stage& stage, BatchFrame* batch);

// Runs the pipelines one after the other as their joints allow; batch is
// the batch file the line belongs to, or nullptr.
void run_command_list(const CommandList& list, BatchFrame* batch);

// A command whose first word is a batch file (words[0] as written). From
// a batch file (without `call`) the new batch file replaces the running
// one, as on DOS: the redirections stay in force until it ends.
void run_batch_command(std::string_view text, const std::vector<StageRedirection>& redirections, BatchFrame* batch);

}  // namespace kivo
