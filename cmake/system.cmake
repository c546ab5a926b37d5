# The sources that every platform shares. A file named *_16 or *_32 belongs to that program alone.
file(GLOB_RECURSE system_sources CONFIGURE_DEPENDS app/*.cpp net/*.cpp rmpool/*.cpp rmpool/*.S)
list(FILTER system_sources EXCLUDE REGEX "app/main\\.cpp$")

# Keeps the entries of a list of sources that belong to the program of this width.
function(keep_sources_for bits list_name)
    math(EXPR other_bits "48 - ${bits}")
    list(FILTER ${list_name} EXCLUDE REGEX "_${other_bits}(_test)?\\.[a-zS]+$")
    set(${list_name} ${${list_name}} PARENT_SCOPE)
endfunction()

# The mail sender, the stack and the real-mode block. `flavour` is a target with the compiler flags.
function(add_system_library name bits flavour)
    keep_sources_for(${bits} system_sources)
    add_library(${name} STATIC ${system_sources})
    target_compile_definitions(${name} PUBLIC TARNEL_BITS=${bits})
    target_compile_options(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti>")
    target_link_libraries(${name} PUBLIC ${flavour} $<$<EQUAL:${bits},32>:OpenSSL::SSL>)
endfunction()
