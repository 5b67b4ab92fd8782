/*
 * Creates the run's state, then enters make_main, which does not return.
 */
#include "make/core/make_run.h"
#include "make/driver/startup.h"

int main(int argc, char** argv) {
    kivo::MakeRun run;
    kivo::make_main(argc, argv);
}
