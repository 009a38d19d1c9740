# The tests that need no system of their own: both test builds, the POSIX one
# (tests/CMakeLists.txt) and the Windows one (tests/windows/CMakeLists.txt),
# run every test of these lists, each adding only the tests of its own
# system. Paths are relative to tests/.

# The parts and whole runs in-process, on files in memory, and the contract
# of every file system (the system's own on a temporary folder among them).
set(GLIMRAX_PORTABLE_UNIT_TESTS
  unit/console/text_attribute_test.cpp
  unit/draws/random_generator_test.cpp
  unit/draws/random_source_test.cpp
  unit/folder/data_file_names_test.cpp
  unit/folder/folder_lock_test.cpp
  unit/folder/replaced_files_test.cpp
  unit/gamefiles/io_failure_test.cpp
  unit/gamefiles/message_file_test.cpp
  unit/gamefiles/record_file_test.cpp
  unit/gamefiles/write_remains_test.cpp
  unit/run/cloak_failure_pass_test.cpp
  unit/run/crash_state_test.cpp
  unit/run/data_folder_access_test.cpp
  unit/run/fault_injection_test.cpp
  unit/run/out_of_memory_test.cpp
  unit/startup/command_line_test.cpp
  unit/startup/data_path_test.cpp
  unit/startup/help_text_test.cpp
  unit/startup/prob_argument_test.cpp
  unit/startup/startup_test.cpp
  unit/system/file_system_contract_test.cpp)

# The built program as a process of its own, on data folders the tests make.
set(GLIMRAX_PORTABLE_PROGRAM_TESTS
  program/mended_files_test.cpp
  program/pass_program_test.cpp
  program/upper_case_names_test.cpp)
