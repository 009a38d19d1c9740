#include "platform/windows/folder_security.h"

#include <windows.h>
// aclapi.h needs the types of windows.h first.
#include <aclapi.h>

#include <vector>

#include "platform/windows/system_error.h"

namespace glimrax {
namespace {

// The rights that change which entries a folder holds, or who may change
// them.
constexpr ACCESS_MASK kWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                     DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The system itself and its administrators: Windows' counterparts of root.
bool IsSystemAccount(PSID sid) {
  return ::IsWellKnownSid(sid, WinLocalSystemSid) != 0 ||
         ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) != 0;
}

// The user of the process's own token, in `buffer`.
PSID RunningUser(std::vector<unsigned char>& buffer) {
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return nullptr;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer.resize(size);
  const bool read =
      size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0;
  ::CloseHandle(token);
  return read ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid : nullptr;
}

// Whether an entry of `acl` grants a right to write the folder to anyone but
// its owner and the system's accounts. No list at all lets everyone in.
bool GrantsOthersWrite(PACL acl, PSID owner) {
  if (acl == nullptr) return true;
  ACL_SIZE_INFORMATION size{};
  if (::GetAclInformation(acl, &size, sizeof size, AclSizeInformation) == 0) return true;
  for (DWORD index = 0; index < size.AceCount; ++index) {
    void* entry = nullptr;
    if (::GetAce(acl, index, &entry) == 0) return true;
    const auto* const header = static_cast<const ACE_HEADER*>(entry);
    // An entry only for what is created in the folder later is not the
    // folder's own.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
      continue;
    }
    auto* const allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    PSID trustee = &allowed->SidStart;
    if ((allowed->Mask & kWriteRights) == 0 || IsSystemAccount(trustee) ||
        ::IsWellKnownSid(trustee, WinCreatorOwnerSid) != 0 ||
        ::IsWellKnownSid(trustee, WinCreatorOwnerRightsSid) != 0 ||
        (owner != nullptr && ::EqualSid(trustee, owner) != 0)) {
      continue;
    }
    return true;
  }
  return false;
}

}  // namespace

FolderSecurity ReadFolderSecurity(const std::wstring& path) {
  PSID owner = nullptr;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR security = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &acl, nullptr, &security) != ERROR_SUCCESS) {
    return FolderSecurity{Owner{}, true};
  }
  std::vector<unsigned char> buffer;
  const PSID runner = RunningUser(buffer);
  FolderSecurity found;
  found.owner.superuser = owner != nullptr && IsSystemAccount(owner);
  found.owner.runner = owner != nullptr && runner != nullptr && ::EqualSid(owner, runner) != 0;
  found.others_may_write = GrantsOthersWrite(acl, owner);
  ::LocalFree(security);
  return found;
}

// The system judges a create by the same check; wine keeps a folder's
// security and answers it too, though its own creates pass whatever the
// folder's security says.
SystemError SecurityRefusesNewFiles(const std::wstring& path) {
  PSECURITY_DESCRIPTOR security = nullptr;
  const DWORD read = ::GetNamedSecurityInfoW(
      path.c_str(), SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
      nullptr, nullptr, nullptr, &security);
  if (read != ERROR_SUCCESS) return WindowsError(read);
  // The check asks for a token to impersonate, which the process's own
  // becomes by a copy.
  HANDLE process_token = nullptr;
  HANDLE token = nullptr;
  SystemError error;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process_token) ==
          0 ||
      ::DuplicateToken(process_token, SecurityImpersonation, &token) == 0) {
    error = LastWindowsError();
  } else {
    GENERIC_MAPPING file_rights{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                FILE_ALL_ACCESS};
    PRIVILEGE_SET privileges{};
    DWORD privileges_size = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    if (::AccessCheck(security, token, FILE_ADD_FILE, &file_rights, &privileges, &privileges_size,
                      &granted, &allowed) == 0) {
      error = LastWindowsError();
    } else if (allowed == FALSE) {
      error = WindowsError(ERROR_ACCESS_DENIED);
    }
  }
  for (HANDLE opened : {token, process_token}) {
    if (opened != nullptr) ::CloseHandle(opened);
  }
  ::LocalFree(security);
  return error;
}

}  // namespace glimrax
