// The system's random source when the system's call keeps failing after it
// has worked once: a child process makes the source ready, then refuses
// getrandom(2) with a system-call filter, as a sandbox may; the source must
// give up with the filter's error, not try for ever.
#include "platform/posix/random_source.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <thread>

#include "platform/posix/system_error.h"

namespace glimrax::testing {
namespace {

// Makes every getrandom(2) of this process fail with ENOSYS from now on.
bool RefuseGetrandom() {
  sock_filter rules[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// What the child tells by its exit status.
constexpr int kGaveUpWithTheError = 0;
constexpr int kNotReady = 2;
constexpr int kNoFilter = 3;
constexpr int kBatchBitsMissing = 4;
constexpr int kWrongError = 5;

TEST(PosixRandomSource, GivesUpWithTheSystemsErrorWhenRefillsKeepFailing) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixRandomSource source;
    if (!source.Prepare().ok()) ::_exit(kNotReady);
    if (!RefuseGetrandom()) ::_exit(kNoFilter);
    // The bits of the batch that Prepare fetched are still given out.
    for (int i = 0; i < 256 / 4; ++i) {
      if (!source.NextBits().error.ok()) ::_exit(kBatchBitsMissing);
    }
    ::_exit(source.NextBits().error == PosixError(ENOSYS) ? kGaveUpWithTheError : kWrongError);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "the source was still trying after 10 seconds";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "no system-call filter could be set";
  EXPECT_EQ(WEXITSTATUS(status), kGaveUpWithTheError);
}

}  // namespace
}  // namespace glimrax::testing
