// An allocation that fails ends the run with its own status and line, not
// with an abort.
#include "run/out_of_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <new>

#include "system/exit_statuses.h"

namespace glimrax {
namespace {

TEST(OutOfMemoryDeathTest, AFailedAllocationEndsTheRunWithItsStatusAndLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reports an allocation this large instead of failing it";
#endif
  EXPECT_EXIT(
      {
        EndRunWhenMemoryRunsOut();
        // The whole address space, on 32-bit machines too: the program
        // itself takes some of it, so the allocation fails at once.
        static_cast<void>(::operator new(std::numeric_limits<std::size_t>::max()));
      },
      ::testing::ExitedWithCode(kExitOutOfMemory), "Error: out of memory; the run ends here");
}

}  // namespace
}  // namespace glimrax
