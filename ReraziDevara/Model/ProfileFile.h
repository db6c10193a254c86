#pragma once

#include <QtGlobal>

// Limits of servers.json, shared by reading and writing so that the application never
// writes a file it would refuse to read.
namespace ProfileFile {

inline constexpr qsizetype byteLimit = 1'048'576;
inline constexpr qsizetype profileLimit = 100;

} // namespace ProfileFile
