// A folder made to refuse new files by its security, as an administrator
// makes one on Windows: an entry that denies everyone the right to add a
// file. Wine keeps the folder's security with it and reports it, though it
// lets its own creates through whatever the folder's security says.
#pragma once

#include <aclapi.h>
#include <windows.h>

#include <filesystem>

namespace glimrax::testing {

// Whether the folder's security now denies adding files to it.
inline bool DenyAddingFiles(const std::filesystem::path& folder) {
  EXPLICIT_ACCESSW denied{};
  denied.grfAccessPermissions = FILE_ADD_FILE;
  denied.grfAccessMode = DENY_ACCESS;
  denied.grfInheritance = NO_INHERITANCE;
  denied.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  wchar_t everyone[] = L"EVERYONE";
  denied.Trustee.ptstrName = everyone;
  PACL list = nullptr;
  if (::SetEntriesInAclW(1, &denied, nullptr, &list) != ERROR_SUCCESS) return false;
  std::wstring path = folder.wstring();
  const DWORD set = ::SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, list, nullptr);
  ::LocalFree(list);
  return set == ERROR_SUCCESS;
}

}  // namespace glimrax::testing
