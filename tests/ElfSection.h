// The bytes of an ELF file's section, where readelf says it lies: code and
// data of other processors for the instruction-set tests, whose truth comes
// from the file's own section table.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <cstdint>

// What a shell command prints on its standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// The section name of the ELF file at path; empty when it has none.
inline std::string ElfSection(const std::string& path, const std::string& name) {
  std::istringstream table(CommandOutput("readelf -S --wide '" + path + "' 2>/dev/null"));
  std::string line;
  while (std::getline(table, line)) {
    const std::size_t bracket = line.find(']');
    if (bracket == std::string::npos) continue;
    std::istringstream fields(line.substr(bracket + 1));
    std::string section, type, address, offset, size;
    if (!(fields >> section >> type >> address >> offset >> size) || section != name) continue;
    std::ifstream in(path, std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t at = std::stoul(offset, nullptr, 16), length = std::stoul(size, nullptr, 16);
    return at + length <= all.size() ? all.substr(at, length) : std::string();
  }
  return {};
}

// libgcc_s's code for three processors, one after another, as a firmware
// image of a bootloader and two other processors' code might hold it; the
// offsets where each starts go into starts.
inline std::string ThreeProcessorsCode(std::vector<std::uint64_t>* starts = nullptr) {
  std::string data;
  for (const char* library : {"/usr/lib/x86_64-linux-gnu/libgcc_s.so.1", "/usr/aarch64-linux-gnu/lib/libgcc_s.so.1",
                              "/usr/riscv64-linux-gnu/lib/libgcc_s.so.1"}) {
    if (starts) starts->push_back(data.size());
    data += ElfSection(library, ".text");
  }
  return data;
}
