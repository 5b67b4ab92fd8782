#include "make/driver/startup.h"

int main(int argc, char** argv) { kivo::make_main(argc, argv); }
