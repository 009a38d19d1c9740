#include "folder/data_file_names.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace glimrax {
namespace {

// A directory can hold hundreds of case variants of one name; the message
// names a few and counts the rest, so that it stays one readable line.
constexpr std::size_t kVariantsNamed = 3;

// ASCII only: every other byte of a name is compared as it is, whatever the
// locale would make of it.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameButForCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace

std::string JoinedNames(std::span<const std::string> names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

std::string AmbiguityMessage(std::string_view wanted, const std::vector<std::string>& variants) {
  const std::size_t named = std::min(variants.size(), kVariantsNamed);
  std::string message = "Error: several files match " + std::string(wanted) + ": " +
                        JoinedNames(std::span(variants).first(named));
  if (variants.size() > named) {
    message += " and " + std::to_string(variants.size() - named) + " more";
  }
  return message + ".";
}

DataFileName MatchDataFileName(std::string_view wanted, std::span<const std::string> entries) {
  std::vector<std::string> variants;
  for (const std::string& entry : entries) {
    if (entry == wanted) return DataFileName{std::string(wanted), {}};
    if (SameButForCase(entry, wanted)) variants.push_back(entry);
  }
  if (variants.empty()) return DataFileName{std::string(wanted), {}};
  if (variants.size() == 1) return DataFileName{std::move(variants.front()), {}};
  std::sort(variants.begin(), variants.end());
  return DataFileName{"", std::move(variants)};
}

HostFileLookup FindHostFileNames(FileSystem& files, FolderHandle folder) {
  // Only names that could stand for a host file are kept.
  ListResult listed = files.ListDirectory(folder, [](std::string_view name) {
    return std::any_of(kHostFiles.begin(), kHostFiles.end(), [name](const HostFileFacts& facts) {
      return SameButForCase(name, facts.name);
    });
  });
  if (!listed.error.ok()) listed.names.clear();

  HostFileLookup lookup;
  lookup.listing_error = listed.error;
  for (const HostFileFacts& facts : kHostFiles) {
    DataFileName match = MatchDataFileName(facts.name, listed.names);
    if (match.ambiguous.empty()) {
      lookup.names[facts.file] = std::move(match.name);
    } else {
      lookup.ambiguous[IndexOf(facts.file)] = std::move(match.ambiguous);
    }
  }
  return lookup;
}

std::string DataFolderNames::ExactName(HostFile file) { return std::string(FactsOf(file).name); }

const HostFileLookup& DataFolderNames::Lookup() {
  if (!lookup_) lookup_ = FindHostFileNames(files_, folder_);
  return *lookup_;
}

}  // namespace glimrax
