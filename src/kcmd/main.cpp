/*
 * Keeps one KcmdRun alive while kcmd_main runs and supplies the exit code.
 */
#include "kcmd/kcmd_main.h"
#include "kcmd/kcmd_state.h"

int main(int argc, char** argv) {
    kivo::KcmdRun run;
    return kivo::kcmd_main(argc, argv);
}
