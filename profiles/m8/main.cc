// tintlist-m8: editor sections for the Mitsubishi 8 bit assembler AS74.
#include "core/program.h"
#include "profiles/m8/m8.h"

int main(int argc, char** argv) { return programmain(profilem8, argc, argv); }
