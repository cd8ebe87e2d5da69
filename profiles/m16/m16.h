// The Mitsubishi 16 bit profile (assembler AS77).
#ifndef TINTLIST_PROFILES_M16_H
#define TINTLIST_PROFILES_M16_H

#include "core/profile.h"

extern const ProcessorProfile profilem16;

#endif
