# How the programs and the modules are linked, so that a start maps and binds only what the
# command needs.

# Our libraries are static and linked into one program or module each: nothing of them needs
# to be seen from outside, and hidden symbols bind at link time instead of at every start.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
# The plot module takes in the core libraries' objects, which a shared object can only hold
# as position-independent code; with hidden symbols that costs the programs nothing.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# A library named on the link line but not used is not recorded, so it is not mapped.
add_link_options(LINKER:--as-needed)

# The modules go beside the batch command in the build tree and into LIBDIR/tavelin when
# installed; the programs look for them in both places relative to their own path.
set(TAVELIN_MODULE_BUILD_DIR ${CMAKE_BINARY_DIR}/tools/tavelin-batch)
file(RELATIVE_PATH TAVELIN_MODULE_INSTALL_DIR ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_FULL_LIBDIR}/tavelin)
set(TAVELIN_MODULE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/tavelin)

# tavelin_module_defaults(TARGET): a module the programs load with LoadRuntimeModule.
function(tavelin_module_defaults target)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${TAVELIN_MODULE_BUILD_DIR})
    target_link_options(${target} PRIVATE
        LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/module-exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        ${PROJECT_SOURCE_DIR}/cmake/module-exports.map)
    # Every library the module needs is on its own link line, so that loading it never
    # leaves a symbol to chance; the sanitizers' runtimes are the program's, not the module's.
    if(NOT TAVELIN_SANITIZE AND NOT TAVELIN_FUZZ)
        target_link_options(${target} PRIVATE LINKER:-z,defs)
    endif()
    install(TARGETS ${target} LIBRARY DESTINATION ${TAVELIN_MODULE_DESTINATION})
endfunction()

# tavelin_modules_beside(TARGET MODULE...): a program built outside the batch command's
# folder finds the modules through links beside it, as an installed one finds them in
# LIBDIR/tavelin.
function(tavelin_modules_beside target)
    add_dependencies(${target} ${ARGN})
    get_target_property(folder ${target} BINARY_DIR)
    foreach(module IN LISTS ARGN)
        file(CREATE_LINK ${TAVELIN_MODULE_BUILD_DIR}/${module}.so ${folder}/${module}.so SYMBOLIC)
    endforeach()
endfunction()
