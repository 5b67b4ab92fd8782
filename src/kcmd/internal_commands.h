#pragma once
// The commands the interpreter carries out itself. Each gets the text
// after its name with the redirections already taken out and applied;
// problems are reported, never turned into an error level.
#include <string>
#include <string_view>

namespace kivo {

// name in lower case, one of is_internal_command() other than rem and if.
void run_internal_command(std::string_view name, std::string_view rest);

// "KIVO KCMD Version x.yy", as VER shows it.
std::string version_banner();
void echo_command(std::string_view rest);
void set_command(std::string_view rest);
void cd_command(std::string_view rest);
void del_command(std::string_view rest);
void copy_command(std::string_view rest);
void ren_command(std::string_view rest);
void type_command(std::string_view rest);
void md_command(std::string_view rest);
void rd_command(std::string_view rest);

}  // namespace kivo
