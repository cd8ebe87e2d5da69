// tintlist-78c10: editor sections for the 78C10 assembler AS10.
#include "core/program.h"
#include "profiles/78c10/78c10.h"

int main(int argc, char** argv) { return programmain(profile78c10, argc, argv); }
