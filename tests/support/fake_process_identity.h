// A ProcessIdentity for runs inside the test process: it changes nothing
// real, keeps every change asked of it, and can refuse one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "memory_file_system.h"
#include "system/process_identity.h"

namespace glimrax::testing {

class FakeProcessIdentity final : public ProcessIdentity {
 public:
  struct Request {
    UserAccount account;
    std::size_t file_calls_before;  // of `files`, when it was asked
  };

  // Runs as `user`; with a `failure`, every change is refused with it.
  explicit FakeProcessIdentity(std::uint32_t user = 1000, std::string failure = "",
                               const MemoryFileSystem* files = nullptr)
      : user_(user), failure_(std::move(failure)), files_(files) {}

  // Root's power is user 0's.
  bool RunsAsSuperuser() override { return user_ == 0; }
  IdentityChange BecomeUser(const UserAccount& account) override {
    requests_.push_back({account, files_ ? files_->calls().size() : 0});
    if (!failure_.empty()) return IdentityChange{failure_};
    user_ = account.user;
    return {};
  }

  const std::vector<Request>& requests() const { return requests_; }

 private:
  std::uint32_t user_;
  std::string failure_;
  const MemoryFileSystem* files_;
  std::vector<Request> requests_;
};

}  // namespace glimrax::testing
