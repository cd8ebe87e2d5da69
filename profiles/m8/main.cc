// tintlist-m8: editor sections for the Mitsubishi 8 bit assembler AS74.
#include "core/stdio.h"
#include "profiles/m8/m8.h"

int main(int argc, char** argv) { return runstd(profilem8, argc, argv); }
