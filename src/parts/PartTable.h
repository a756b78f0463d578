#pragma once
// The parts Tavlik knows, and the classic part, which the classic loader assumes: its
// commands fit the ATmega644 (64 KB in 256-byte pages, the boot section at 0xF800,
// 2 KB of EEPROM) and tell nothing about the part.

#include "parts/Part.h"

#include <string>
#include <string_view>

namespace tavlik {

// Figures from the parts' datasheets. BootStart is the start of a boot section of 1024
// words (BOOTSZ1:0 = 01 on the ATmega328P, 10 on the others).
inline constexpr Part kATmega644{"ATmega644", "m644", {0x1E, 0x96, 0x09}, 0x10000, 256, 0xF800, 0x800};
inline constexpr Part kATmega644P{"ATmega644P", "m644p", {0x1E, 0x96, 0x0A}, 0x10000, 256, 0xF800, 0x800};
inline constexpr Part kATmega328P{"ATmega328P", "m328p", {0x1E, 0x95, 0x0F}, 0x8000, 128, 0x7800, 0x400};
inline constexpr Part kATmega1284P{"ATmega1284P", "m1284p", {0x1E, 0x97, 0x05}, 0x20000, 256, 0x1F800, 0x1000};
inline constexpr Part kATmega2560{"ATmega2560", "m2560", {0x1E, 0x98, 0x01}, 0x40000, 256, 0x3F800, 0x1000};

inline constexpr const Part& kClassicPart = kATmega644;

// Every part of the table.
inline constexpr Part kParts[] = {kATmega644, kATmega644P, kATmega328P, kATmega1284P, kATmega2560};

// By its name or its short name, whatever the case ("ATmega328P", "atmega328p",
// "m328p"); null when the table has none of that name.
const Part* FindPart(std::string_view name);
// "ATmega644, ATmega644P, ...": the table's names, for texts.
std::string PartNames();
// By the three signature bytes; null for a signature the table does not know.
const Part* FindPartBySignature(const Signature& signature);
// "1E 95 0F": the signature's bytes as the datasheets write them.
std::string SignatureText(const Signature& signature);

} // namespace tavlik
