#include "kcmd/kcmd_main.h"

int main(int argc, char** argv) { return kivo::kcmd_main(argc, argv); }
