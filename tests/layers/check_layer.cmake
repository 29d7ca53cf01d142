# One row of the layers check (see CMakeLists.txt): preprocesses, with the command of a
# library's own sources, a file holding one include, three times:
#   VISIBLE in LIBRARY must pass, HIDDEN in OWNER must pass,
#   HIDDEN in LIBRARY must fail, and only because HIDDEN is not found.
cmake_minimum_required(VERSION 3.25)

# The command compile_commands.json holds for LIBRARY's probe, as a list, where in it the
# probe is named, and the folder it runs in.
function(command_of library out_command out_source_at out_directory)
  file(READ ${COMMANDS} all)
  set(probe ${PROBES}/${library}.cpp)
  string(FIND "${all}" "\"file\": \"${probe}\"" at)
  if(at LESS 0)
    message(FATAL_ERROR "no compile command for ${library} in ${COMMANDS}")
  endif()
  # The entry is the object around that line; its braces are the only ones at a line's start.
  string(SUBSTRING "${all}" 0 ${at} before)
  string(FIND "${before}" "\n{" start REVERSE)
  string(SUBSTRING "${all}" ${start} -1 rest)
  string(FIND "${rest}" "\n}" length)
  math(EXPR length "${length} + 2")
  string(SUBSTRING "${rest}" 0 ${length} entry)
  string(JSON command GET "${entry}" command)
  string(JSON directory GET "${entry}" directory)
  separate_arguments(command UNIX_COMMAND "${command}")
  # Its output is not wanted: only whether every include is found.
  list(FIND command "-o" output_at)
  if(output_at GREATER_EQUAL 0)
    math(EXPR file_at "${output_at} + 1")
    list(REMOVE_AT command ${output_at} ${file_at})
  endif()
  list(FIND command "${probe}" source_at)
  if(source_at LESS 0)
    message(FATAL_ERROR "the command for ${library} does not name its probe: ${command}")
  endif()
  set(${out_command} "${command}" PARENT_SCOPE)
  set(${out_source_at} ${source_at} PARENT_SCOPE)
  set(${out_directory} "${directory}" PARENT_SCOPE)
endfunction()

# Preprocesses a file that includes `header` ("<...>" or a quoted path) as `library` would.
function(preprocess library header kind out_result out_output)
  command_of(${library} command source_at directory)
  if(header MATCHES "^<")
    set(line "#include ${header}")
  else()
    set(line "#include \"${header}\"")
  endif()
  set(source ${WORK}/${kind}.cpp)
  file(WRITE ${source} "${line}\n")
  list(REMOVE_AT command ${source_at})
  list(INSERT command ${source_at} "${source}")
  # Whether a header is seen is settled by the preprocessor; compiling it is the build's part.
  execute_process(COMMAND ${command} -E -o ${WORK}/${kind}.i WORKING_DIRECTORY ${directory}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

preprocess(${LIBRARY} "${VISIBLE}" visible result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} cannot include ${VISIBLE}, which it may include:\n${output}")
endif()

preprocess(${OWNER} "${HIDDEN}" owned result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OWNER} cannot include ${HIDDEN}, which it may include:\n${output}")
endif()

preprocess(${LIBRARY} "${HIDDEN}" hidden result output)
if(result EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} included ${HIDDEN}, a header of a layer it may not include")
endif()
string(REGEX REPLACE "^<(.*)>$" "\\1" name "${HIDDEN}")
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" pattern "${name}")
# GCC: "fatal error: x.h: No such file or directory"; clang: "fatal error: 'x.h' file not found".
if(NOT output MATCHES "fatal error: (${pattern}: No such file or directory|'${pattern}' file not found)")
  message(FATAL_ERROR "${LIBRARY} failed on ${HIDDEN} for another reason than not seeing it:\n${output}")
endif()
message(STATUS "${LIBRARY} does not see ${HIDDEN}, and sees ${VISIBLE}")
