cmake_minimum_required(VERSION 3.25)

# Runs orbisco-cli with the arguments of GOLDEN.args (one a line) in FIXTURES and compares
# its standard output, standard error and exit status byte for byte with the golden files.
# With ORBISCO_UPDATE_GOLDENS set in the environment it writes what it saw into the golden
# files instead (review them before committing).
file(STRINGS ${GOLDEN_DIR}/${GOLDEN}.args arguments ENCODING UTF-8)

file(MAKE_DIRECTORY ${ACTUAL_DIR})
set(actual_stdout ${ACTUAL_DIR}/${GOLDEN}.stdout)
set(actual_stderr ${ACTUAL_DIR}/${GOLDEN}.stderr)
# GOLDEN.sink, when present, names the file standard output goes to instead (such as
# /dev/full); that output is not compared.
set(stdout_file ${actual_stdout})
set(parts stdout stderr)
if(EXISTS ${GOLDEN_DIR}/${GOLDEN}.sink)
    file(STRINGS ${GOLDEN_DIR}/${GOLDEN}.sink stdout_file LIMIT_COUNT 1)
    set(parts stderr)
    file(WRITE ${actual_stdout} "")
endif()
# GOLDEN.written, when present, names a file the run writes (relative to FIXTURES); it is
# compared with GOLDEN.written.out.
if(EXISTS ${GOLDEN_DIR}/${GOLDEN}.written)
    file(STRINGS ${GOLDEN_DIR}/${GOLDEN}.written written LIMIT_COUNT 1)
    set(actual_written ${FIXTURES}/${written})
    set(golden_written ${GOLDEN_DIR}/${GOLDEN}.written.out)
    file(REMOVE ${actual_written})
    list(APPEND parts written)
endif()
# Output goes straight to files: captured into a variable, CR LF would become LF.
execute_process(COMMAND ${CLI} ${arguments}
    WORKING_DIRECTORY ${FIXTURES}
    RESULT_VARIABLE status
    OUTPUT_FILE ${stdout_file}
    ERROR_FILE ${actual_stderr})

# The fixtures' folder differs from build to build: the goldens hold a placeholder for it.
if(DEFINED actual_written)
    set(text "")
    if(EXISTS ${actual_written})
        file(READ ${actual_written} text)
        string(REPLACE "${FIXTURES}" "<fixtures>" text "${text}")
    endif()
    set(actual_written ${ACTUAL_DIR}/${GOLDEN}.written)
    file(WRITE ${actual_written} "${text}")
endif()

# When a silent change was first found is the time of the run that found it: the goldens
# hold a placeholder for it.
file(READ ${actual_stdout} text)
if(text MATCHES "\"since\": \"")
    string(REGEX REPLACE "\"since\": \"[0-9]+-[0-9]+-[0-9]+T[0-9:]+Z\"" "\"since\": \"<found>\""
           text "${text}")
    file(WRITE ${actual_stdout} "${text}")
endif()

set(golden_stdout ${GOLDEN_DIR}/${GOLDEN}.out)
file(READ ${actual_stdout} head LIMIT 1)
if(EXISTS ${GOLDEN_DIR}/${GOLDEN}.json OR head STREQUAL "{")
    set(golden_stdout ${GOLDEN_DIR}/${GOLDEN}.json)
endif()
set(golden_stderr ${GOLDEN_DIR}/${GOLDEN}.err)
set(golden_status ${GOLDEN_DIR}/${GOLDEN}.status)

if(DEFINED ENV{ORBISCO_UPDATE_GOLDENS})
    foreach(part ${parts})
        file(SIZE ${actual_${part}} size)
        if(size EQUAL 0)
            file(REMOVE ${golden_${part}})
        else()
            file(COPY_FILE ${actual_${part}} ${golden_${part}})
        endif()
    endforeach()
    if(status EQUAL 0)
        file(REMOVE ${golden_status})
    else()
        file(WRITE ${golden_status} "${status}\n")
    endif()
    return()
endif()

set(expected_status 0)
if(EXISTS ${golden_status})
    file(READ ${golden_status} expected_status)
    string(STRIP "${expected_status}" expected_status)
endif()

set(failures "")
if(NOT status STREQUAL expected_status)
    string(APPEND failures "exit status ${status}, expected ${expected_status}\n")
endif()
foreach(part ${parts})
    file(SIZE ${actual_${part}} size)
    if(EXISTS ${golden_${part}})
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                                ${actual_${part}} ${golden_${part}}
                        RESULT_VARIABLE differs)
    elseif(size EQUAL 0)
        set(differs 0)
    else()
        set(differs 1)
    endif()
    if(NOT differs EQUAL 0)
        file(READ ${actual_${part}} text)
        string(APPEND failures "${part} differs from ${golden_${part}}; actual:\n${text}\n")
    endif()
endforeach()
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${GOLDEN}: ${failures}")
endif()
