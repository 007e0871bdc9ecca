# corvane_public_headers(<target> DESTINATION <include-dir> <header> <Class> [<header> <Class>]...)
#
# Declares the installed API of <target>: each <header> (relative to the current source
# directory, e.g. corvane/interfaces/battery.h) is installed below <include-dir> keeping its
# sub-folders, and <Class> names its CamelCase forwarding header <Corvane/Class>, a one-line
# include of the lower-case header, generated here and installed beside it. A header that
# declares several public classes is listed once per class. <include-dir> becomes the target's
# installed include directory; the forwarding headers also work in the build tree.
#
# Private parts (*_p.h), backend contracts (ifaces/) and backends are internal and refused here,
# so that they cannot reach an installed include tree by accident.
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

    set(forwarding_dir ${PROJECT_BINARY_DIR}/forwarding)
    set(headers)
    set(forwarding)
    while(pairs)
        list(POP_FRONT pairs header class)
        if(header MATCHES "_p\\.h$" OR header MATCHES "(^|/)(ifaces|backends)/")
            message(FATAL_ERROR "corvane_public_headers: ${header} is internal and must not be installed")
        endif()
        if(NOT class MATCHES "^[A-Z][A-Za-z0-9]*$")
            message(FATAL_ERROR "corvane_public_headers: '${class}' is not a CamelCase class name (for ${header})")
        endif()
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
            message(FATAL_ERROR "corvane_public_headers: ${header} does not exist")
        endif()
        list(APPEND headers ${header})
        # file(CONFIGURE) rewrites the file only when its text changes, so a reconfigure does not
        # rebuild everything that includes a forwarding header.
        file(CONFIGURE OUTPUT ${forwarding_dir}/Corvane/${class} CONTENT "#include <${header}>\n")
        list(APPEND forwarding ${forwarding_dir}/Corvane/${class})
    endwhile()
    list(REMOVE_DUPLICATES headers)

    foreach(header IN LISTS headers)
        get_filename_component(subdir ${header} DIRECTORY)
        install(FILES ${header} DESTINATION ${destination}/${subdir} COMPONENT Development)
    endforeach()
    install(FILES ${forwarding} DESTINATION ${destination}/Corvane COMPONENT Development)

    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${forwarding_dir}>
        $<INSTALL_INTERFACE:${destination}>)
endfunction()
