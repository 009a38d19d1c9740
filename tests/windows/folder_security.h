// A folder's security as an administrator sets it on Windows: an entry for
// everyone that denies adding files to the folder (the folder refuses new
// files), or one that grants it (a folder that several users share). Wine
// keeps the folder's security with it and reports it, though it lets its
// own creates through whatever the folder's security says.
#pragma once

#include <windows.h>
// aclapi.h needs the types of windows.h first.
#include <aclapi.h>

#include <filesystem>
#include <string>

namespace glimrax::testing {

// Gives `folder` an entry for everyone that `mode`s the right to add files:
// the folder's only entry, or one beside its entries with `keep_entries`.
inline bool SetEveryonesRightToAddFiles(const std::filesystem::path& folder, ACCESS_MODE mode,
                                        bool keep_entries) {
  EXPLICIT_ACCESSW entry{};
  entry.grfAccessPermissions = FILE_ADD_FILE;
  entry.grfAccessMode = mode;
  entry.grfInheritance = NO_INHERITANCE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  wchar_t everyone[] = L"EVERYONE";
  entry.Trustee.ptstrName = everyone;
  std::wstring path = folder.wstring();
  PSECURITY_DESCRIPTOR security = nullptr;
  PACL entries = nullptr;
  if (keep_entries &&
      ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &entries, nullptr, &security) != ERROR_SUCCESS) {
    return false;
  }
  PACL list = nullptr;
  const bool made = ::SetEntriesInAclW(1, &entry, entries, &list) == ERROR_SUCCESS;
  if (security != nullptr) ::LocalFree(security);
  if (!made) return false;
  const DWORD set = ::SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, list, nullptr);
  ::LocalFree(list);
  return set == ERROR_SUCCESS;
}

// Whether the folder's security now denies adding files to it.
inline bool DenyAddingFiles(const std::filesystem::path& folder) {
  return SetEveryonesRightToAddFiles(folder, DENY_ACCESS, false);
}

// Whether the folder's security now lets everyone add files, beside whom it
// let before.
inline bool LetEveryoneAddFiles(const std::filesystem::path& folder) {
  return SetEveryonesRightToAddFiles(folder, GRANT_ACCESS, true);
}

}  // namespace glimrax::testing
