#pragma once
// Programs started by the interpreter: directly, with the program search
// and the command-tail rules of a DOS parent; several at once when they
// form a pipeline.
#include <string>
#include <vector>

#include "kcmd/command_line.h"
#include "platform/program_search.h"

namespace kivo {

// The program search for a command's first word: the current directory,
// then PATH.
ProgramSearch find_command_program(const std::string& name);

// Reports a program that could not be started ("Bad command or file
// name" when there is none) and sets the error level to 1.
void report_not_started(const std::string& name, int error);

// Starts the program found, with argv as it gets it, waits for it and
// sets the error level from its status. The interpreter's handles, with
// their redirections, are the child's.
void start_program(const std::string& path, const std::vector<std::string>& argv);

// A pipeline of more than one command: every command a process of its
// own, connected by pipes. Programs are started directly; the
// interpreter's own commands, batch files and groups run in a new
// interpreter of the same flavour. The error level is the last one's.
void run_piped(const Pipeline& pipeline);

}  // namespace kivo
