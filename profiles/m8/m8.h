// The Mitsubishi 8 bit profile (assembler AS74).
#ifndef TINTLIST_PROFILES_M8_H
#define TINTLIST_PROFILES_M8_H

#include "core/profile.h"

extern const ProcessorProfile profilem8;

#endif
