# SPDX-License-Identifier: MIT
# Runs test executables of several classes the way a developer does: one function by name, one
# class by name, and every class with -o files in two formats, and checks what ran and what
# the files hold.
#   cmake -DCORE=<tst_core> -DINTERFACES=<tst_interfaces> -DWORK=<dir> -P check-testmain.cmake

function(run_test out_var)
    execute_process(COMMAND ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(${out_var}_RESULT "${result}" PARENT_SCOPE)
    set(${out_var} "${output}${errors}" PARENT_SCOPE)
endfunction()

function(expect text what)
    string(FIND "${text}" "${what}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "expected '${what}' in:\n${text}")
    endif()
endfunction()

function(expect_not text what)
    string(FIND "${text}" "${what}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "did not expect '${what}' in:\n${text}")
    endif()
endfunction()

function(expect_count text what count)
    string(REGEX MATCHALL "${what}" found "${text}")
    list(LENGTH found n)
    if(NOT n EQUAL count)
        message(FATAL_ERROR "expected '${what}' ${count} times, found ${n}, in:\n${text}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# One function of one class among eight, and only that class starts.
run_test(one ${INTERFACES} chargePercent)
if(NOT one_RESULT EQUAL 0)
    message(FATAL_ERROR "tst_interfaces chargePercent failed:\n${one}")
endif()
expect("${one}" "PASS   : tst_Battery::chargePercent(half)")
expect_count("${one}" "Start testing of" 1)
expect_not("${one}" "Function not found")
expect_not("${one}" "tst_Battery::setChargeState")

# A class by name, and a function qualified by its class.
run_test(class ${CORE} tst_Queries)
expect_count("${class}" "Start testing of tst_Queries" 1)
expect_not("${class}" "tst_Core")
run_test(qualified ${CORE} "tst_Core::backendSelection:empty: none")
expect("${qualified}" "PASS   : tst_Core::backendSelection(empty: none)")
expect_not("${qualified}" "backendSelection(unset")

# A name that no class has fails with a hint instead of running nothing.
run_test(unknown ${CORE} noSuchFunction)
if(unknown_RESULT EQUAL 0)
    message(FATAL_ERROR "an unknown function name must fail:\n${unknown}")
endif()
expect("${unknown}" "-functions")

# Every class's results in each file.
run_test(all ${CORE} -o ${WORK}/all.txt,txt -o ${WORK}/all.xml,junitxml)
if(NOT all_RESULT EQUAL 0)
    message(FATAL_ERROR "tst_core -o failed:\n${all}")
endif()
file(READ ${WORK}/all.txt text)
expect_count("${text}" "Totals: " 2)
expect("${text}" "Start testing of tst_Core")
expect("${text}" "Start testing of tst_Queries")
file(READ ${WORK}/all.xml junit)
expect_count("${junit}" "<\\?xml " 1)
expect_count("${junit}" "<testsuites>" 1)
expect_count("${junit}" "<testsuite " 2)
expect("${junit}" "name=\"tst_Core\"")
expect("${junit}" "name=\"tst_Queries\"")
expect("${junit}" "</testsuites>")
