// The files last shown, for Main > Open Recent: newest first, at most
// kMaxRecentFiles, kept in config.ini's section [Recent] as File1, File2, ...
// as absolute paths.
#pragma once

#include <string>
#include <vector>

class TZvIni;

inline constexpr int kMaxRecentFiles = 8;

// files with path first: moved there when listed already, the oldest beyond
// kMaxRecentFiles left out. A path config.ini cannot hold (a line break in
// it, or longer than a value may be) is not listed.
std::vector<std::string> WithRecentFile(std::vector<std::string> files, const std::string& path);

// The list in ini; empty and missing keys are skipped, repeats kept once.
// Entries are absolute paths: a relative one is skipped.
std::vector<std::string> ReadRecentFiles(const TZvIni& ini);

// Writes the list as File1..File8, emptying the keys past its end, once it
// is not empty or the section is in the file already. False when ini would
// not take a value.
bool WriteRecentFiles(TZvIni& ini, const std::vector<std::string>& files);
