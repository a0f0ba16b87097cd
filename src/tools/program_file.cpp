/*
 * Reads an ELF program whole into memory, finds its configuration section through the section
 * headers, and writes copies in which only that section's bytes differ. ProgramFile::read keeps
 * the bytes, the section's place and the unpacked entries; entry looks things up in those, and
 * write_copy joins the old bytes around a new section. That section must have the old one's size,
 * so every other offset in the file stays true.
 */
#include "tools/program_file.h"

#include <elf.h>
#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/fd.h"

namespace hv::tools {
namespace {

// A program file is at most this large; a bigger one is no program of ours.
constexpr std::size_t kMaxProgramSize = std::size_t{1} << 30;

template <class T>
bool read_struct(std::string_view bytes, std::size_t offset, T& out) {
  // Compares by subtraction once the offset is known to be inside, so an offset near the top of
  // the range cannot overflow a sum. The bytes are copied because the offset need not be aligned
  // for T.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

// The file offset and size of the section `name` of a 64-bit little-endian
// ELF file, from its section headers (which stripping keeps).
Result<std::pair<std::size_t, std::size_t>> find_section(std::string_view bytes, std::string_view name) {
  Elf64_Ehdr header{};
  if (!read_struct(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
    return Error{"it is not a 64-bit ELF program file"};
  }
  // The headers are stepped through by the size of Elf64_Shdr, so the file's own entry size must
  // be the same. The second test also refuses a file with no sections.
  if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) {
    return Error{"its section headers cannot be read"};
  }
  Elf64_Shdr names{};
  if (!read_struct(bytes, header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr), names) ||
      names.sh_offset > bytes.size() || bytes.size() - names.sh_offset < names.sh_size) {
    return Error{"its section names cannot be read"};
  }
  const auto table = bytes.substr(names.sh_offset, names.sh_size);
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section{};
    if (!read_struct(bytes, header.e_shoff + i * sizeof(Elf64_Shdr), section)) {
      return Error{"its section headers are cut short"};
    }
    // Its name would start outside the table, so it cannot be the one looked for.
    if (section.sh_name >= table.size()) continue;
    // A name runs up to its NUL: in "\0.text\0" offset 1 finds the NUL at 6 and takes 5
    // characters. Without a NUL the count is huge and substr stops at the table's end.
    const auto section_name =
        table.substr(section.sh_name, table.find('\0', section.sh_name) - section.sh_name);
    if (section_name != name) continue;
    // Only SHT_PROGBITS is taken: a section such as SHT_NOBITS has a size but no bytes in the file
    // to read or replace.
    if (section.sh_type != SHT_PROGBITS || section.sh_offset > bytes.size() ||
        bytes.size() - section.sh_offset < section.sh_size) {
      return Error{"its section " + std::string(name) + " holds no bytes in the file"};
    }
    return std::pair<std::size_t, std::size_t>{section.sh_offset, section.sh_size};
  }
  return Error{"it has no section " + std::string(name) + ", so it is no program of harbovane's"};
}

}  // namespace

Result<ProgramFile> ProgramFile::read(const std::filesystem::path& path) {
  std::error_code failed;
  const auto size = std::filesystem::file_size(path, failed);
  if (failed) return Error{"cannot read the program " + path.string() + ": " + failed.message()};
  // Checked before reading, as the whole file is held in memory.
  if (size > kMaxProgramSize)
    return Error{"the program " + path.string() + " is too large to be harbovane's"};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) return Error{"cannot read the program " + path.string()};
  ProgramFile program;
  program.path_ = path;
  program.bytes_ = std::move(text).str();
  auto found = find_section(program.bytes_, config_section::kSectionName);
  if (!found) return Error{"the program " + path.string() + " cannot be used: " + found.error().message};
  std::tie(program.section_offset_, program.section_size_) = *found;
  auto entries = config_section::unpack(
      std::string_view(program.bytes_).substr(program.section_offset_, program.section_size_));
  if (!entries) {
    return Error{"the configuration in the program " + path.string() +
                 " is damaged: " + entries.error().message};
  }
  program.entries_ = std::move(*entries);
  return program;
}

// The first entry of that name is given. The view must not outlive this ProgramFile.
std::optional<std::string_view> ProgramFile::entry(std::string_view name) const {
  for (const auto& [entry_name, data] : entries_) {
    if (entry_name == name) return data;
  }
  return std::nullopt;
}

Result<void> ProgramFile::write_copy(const std::string& section, const std::filesystem::path& path) const {
  if (section.size() != section_size_) {
    return Error{"the configuration section is " + std::to_string(section.size()) + " bytes, not " +
                 std::to_string(section_size_)};
  }
  // O_EXCL refuses a path that already exists, so the caller must give a new one. The mode makes
  // the copy executable, less what the umask takes away.
  UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755));
  if (!out) return Error{"cannot create " + path.string() + ": " + error_text(errno)};
  // With a section of 512 bytes at offset 4096, the parts are bytes 0 to 4095, the new 512, and
  // everything from 4608 on.
  const std::string_view parts[] = {std::string_view(bytes_).substr(0, section_offset_), section,
                                    std::string_view(bytes_).substr(section_offset_ + section_size_)};
  for (auto part : parts) {
    // A failure here leaves a partly written file at `path`; removing it is up to the caller.
    if (const int failed = write_all(out.get(), part)) {
      return Error{"cannot write " + path.string() + ": " + error_text(failed)};
    }
  }
  // Closing can report a write error that came late, so the copy counts as written only after it.
  if (const int failed = out.close())
    return Error{"cannot write " + path.string() + ": " + error_text(failed)};
  return {};
}

}  // namespace hv::tools
