# SPDX-License-Identifier: MIT
# The installed API lives in one folder, include/<name>/Corvane/, laid out like a Qt module:
# each lower-case header (device.h, battery.h) beside its CamelCase forwarding header (Device,
# Battery, a one-line include of the lower-case one), the module header Corvane that includes
# the whole API, and the generated export and version headers. Applications include
# <Corvane/Device>; <Corvane/device.h> reaches the same file. Nothing in the folder differs from
# another name only in case, so the tree can be unpacked on a case-insensitive file system.
#
# The build tree holds the same folder below ${PROJECT_BINARY_DIR}/include/Corvane/, where each
# lower-case header forwards to its source, so that code in the tree includes the API exactly as
# an application does. Public headers include each other by their installed name,
# #include <Corvane/deviceinterface.h>, never by their path in the sources.

set(CORVANE_MODULE Corvane)
set(CORVANE_MODULE_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include)
set(CORVANE_MODULE_DIR ${CORVANE_MODULE_INCLUDE_ROOT}/${CORVANE_MODULE})

# corvane_generated_public_header(<file> [<Class>])
#
# Adds a header generated into ${CORVANE_MODULE_DIR} (the export and version headers) to the
# installed API, with an optional CamelCase forwarding header, and to the module header. Call it
# before corvane_public_headers(), which installs it with the rest.
function(corvane_generated_public_header file)
    get_filename_component(name ${file} NAME)
    get_filename_component(dir ${file} DIRECTORY)
    if(NOT dir STREQUAL CORVANE_MODULE_DIR)
        message(FATAL_ERROR "corvane_generated_public_header: ${file} must be generated into ${CORVANE_MODULE_DIR}")
    endif()
    set_property(GLOBAL APPEND PROPERTY CORVANE_GENERATED_PUBLIC_HEADERS "${name}|${ARGV1}")
endfunction()

# corvane_public_headers(<target> DESTINATION <include-dir> <header> <Class> [<header> <Class>]...)
#
# Declares the installed API of <target>: each <header> (relative to the current source
# directory, e.g. corvane/interfaces/battery.h) is installed as <include-dir>/Corvane/battery.h,
# and <Class> names its forwarding header <Corvane/Class>. A header that declares several public
# classes is listed once per class; a new public class is one line. The module header
# <Corvane/Corvane> includes every header listed here. <include-dir> becomes the target's
# installed include directory and ${CORVANE_MODULE_INCLUDE_ROOT} its include directory in the
# build tree.
#
# Private parts (*_p.h), backend contracts (contracts/) and backends are internal and refused here,
# so that they cannot reach an installed include tree by accident. So are two headers whose
# installed names would differ only in case, and a public header that includes another by its
# path in the sources.
#
# For the tests, the global property CORVANE_PUBLIC_INCLUDES lists every include of the API in
# both spellings (Corvane/device.h;Corvane/Device;...) and CORVANE_PUBLIC_CLASSES the classes
# named by the forwarding headers.
function(corvane_public_headers target keyword destination)
    if(NOT keyword STREQUAL "DESTINATION")
        message(FATAL_ERROR "corvane_public_headers: expected DESTINATION after the target")
    endif()
    set(pairs ${ARGN})
    list(LENGTH pairs count)
    math(EXPR odd "${count} % 2")
    if(count EQUAL 0 OR odd)
        message(FATAL_ERROR "corvane_public_headers: expected <header> <Class> pairs, got: ${pairs}")
    endif()

    set(module_dir ${CORVANE_MODULE_DIR})
    get_property(generated GLOBAL PROPERTY CORVANE_GENERATED_PUBLIC_HEADERS)

    # Every name of the folder, lower-cased, with what it came from: a second name equal to a
    # first one but for case is refused.
    string(TOLOWER "${CORVANE_MODULE}" taken_names)
    set(taken_by "the module header")
    macro(corvane_take_name name origin)
        string(TOLOWER "${name}" lower)
        list(FIND taken_names "${lower}" at)
        if(NOT at EQUAL -1)
            list(GET taken_by ${at} first)
            message(FATAL_ERROR "corvane_public_headers: ${CORVANE_MODULE}/${name} (${origin}) "
                "has the name of ${first}, or one that differs only in case; two files of the "
                "installed folder must differ by more than case. Rename the header or the class.")
        endif()
        list(APPEND taken_names "${lower}")
        list(APPEND taken_by "${origin}")
    endmacro()

    set(sources)
    set(module_includes)
    set(includes)
    set(forwarding)
    foreach(entry IN LISTS generated)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 name)
        list(GET entry 1 class)
        corvane_take_name(${name} "the generated ${name}")
        list(APPEND forwarding ${module_dir}/${name})
        list(APPEND module_includes ${name})
        list(APPEND includes ${CORVANE_MODULE}/${name})
        if(class)
            corvane_take_name(${class} "the forwarding header of ${name}")
            file(CONFIGURE OUTPUT ${module_dir}/${class} CONTENT "#include \"${name}\"\n")
            list(APPEND forwarding ${module_dir}/${class})
            list(APPEND includes ${CORVANE_MODULE}/${class})
        endif()
    endforeach()

    set(seen_headers)
    set(classes)
    while(pairs)
        list(POP_FRONT pairs header class)
        if(header MATCHES "_p\\.h$" OR header MATCHES "(^|/)(contracts|backends)/")
            message(FATAL_ERROR "corvane_public_headers: ${header} is internal and must not be installed")
        endif()
        if(NOT class MATCHES "^[A-Z][A-Za-z0-9]*$")
            message(FATAL_ERROR "corvane_public_headers: '${class}' is not a CamelCase class name (for ${header})")
        endif()
        set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
        if(NOT EXISTS ${source})
            message(FATAL_ERROR "corvane_public_headers: ${header} does not exist")
        endif()
        get_filename_component(name ${header} NAME)

        if(NOT header IN_LIST seen_headers)
            list(APPEND seen_headers ${header})
            corvane_take_name(${name} "${header}")
            # Includes by source path (<corvane/...>) or by a relative path work in the source
            # tree only; the installed folder is flat.
            file(STRINGS ${source} bad_includes REGEX "^[ \t]*#[ \t]*include[ \t]*(<corvane/|\")")
            if(bad_includes)
                list(GET bad_includes 0 bad)
                string(STRIP "${bad}" bad)
                string(REGEX REPLACE ".*[<\"/]([^/<\">]+)[>\"].*" "\\1" included "${bad}")
                message(FATAL_ERROR "corvane_public_headers: ${header} has '${bad}'. Public "
                    "headers include each other by their installed name: "
                    "#include <${CORVANE_MODULE}/${included}>")
            endif()
            # file(CONFIGURE) rewrites a file only when its text changes, so a reconfigure does
            # not rebuild everything that includes a forwarding header.
            file(CONFIGURE OUTPUT ${module_dir}/${name} CONTENT "#include \"${source}\"\n")
            list(APPEND sources ${source})
            list(APPEND module_includes ${name})
            list(APPEND includes ${CORVANE_MODULE}/${name})
        endif()
        corvane_take_name(${class} "the forwarding header of ${header}")
        file(CONFIGURE OUTPUT ${module_dir}/${class} CONTENT "#include \"${name}\"\n")
        list(APPEND forwarding ${module_dir}/${class})
        list(APPEND includes ${CORVANE_MODULE}/${class})
        list(APPEND classes ${class})
    endwhile()

    # The module header: the whole API in one include.
    list(TRANSFORM module_includes PREPEND "#include \"")
    list(TRANSFORM module_includes APPEND "\"")
    list(JOIN module_includes "\n" module_text)
    string(TOUPPER "${CORVANE_MODULE}_MODULE_H" guard)
    file(CONFIGURE OUTPUT ${module_dir}/${CORVANE_MODULE}
        CONTENT "#ifndef ${guard}\n#define ${guard}\n// The whole ${CORVANE_MODULE} API.\n${module_text}\n#endif\n")
    list(APPEND forwarding ${module_dir}/${CORVANE_MODULE})
    list(APPEND includes ${CORVANE_MODULE}/${CORVANE_MODULE})

    install(FILES ${sources} ${forwarding}
        DESTINATION ${destination}/${CORVANE_MODULE} COMPONENT Development)
    set_property(GLOBAL PROPERTY CORVANE_PUBLIC_INCLUDES ${includes})
    set_property(GLOBAL PROPERTY CORVANE_PUBLIC_CLASSES ${classes})

    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${CORVANE_MODULE_INCLUDE_ROOT}>
        $<INSTALL_INTERFACE:${destination}>)
endfunction()
