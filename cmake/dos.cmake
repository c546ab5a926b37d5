# build/dos/TARNEL.EXE.
file(GLOB dos_sources CONFIGURE_DEPENDS platform/dos/*.cpp platform/dos/*.S)
set(dos_linker_script ${PROJECT_SOURCE_DIR}/platform/dos/tarnel.ld)

add_library(dos_flavour INTERFACE)
target_include_directories(dos_flavour INTERFACE platform/dos/include)
target_compile_options(dos_flavour INTERFACE
    "$<$<COMPILE_LANGUAGE:ASM>:-m32;-undef>"
    "$<$<COMPILE_LANGUAGE:CXX>:-m16;-march=i386;-Os;-ffreestanding;-nostdlibinc;-fno-pic>"
    # Clang does not keep to the 386 by itself; the GNU assembler refuses anything newer.
    "$<$<COMPILE_LANGUAGE:CXX>:-fno-integrated-as;-Wa,-march=i386>"
    "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti;-fno-asynchronous-unwind-tables>"
    "$<$<COMPILE_LANGUAGE:CXX>:-fomit-frame-pointer;-mstack-alignment=4>"
    "$<$<COMPILE_LANGUAGE:CXX>:-ffunction-sections;-fdata-sections>")

add_system_library(system_dos 16 dos_flavour)
add_library(dos_layer OBJECT ${dos_sources})
target_link_libraries(dos_layer PUBLIC system_dos)

# Links the given sources with the system and the DOS layer into an MZ executable.
function(add_dos_program name output)
    add_library(${name}_objects OBJECT ${ARGN})
    target_link_libraries(${name}_objects PUBLIC system_dos)
    set(inputs $<TARGET_OBJECTS:${name}_objects> $<TARGET_OBJECTS:dos_layer>
               $<TARGET_FILE:system_dos>)
    cmake_path(GET output PARENT_PATH directory)
    file(MAKE_DIRECTORY ${directory})
    add_custom_command(OUTPUT ${output}
        COMMAND ld -m elf_i386 --no-check-sections --gc-sections --no-warn-rwx-segments
                --undefined real_mode_image -T ${dos_linker_script} -o ${name}.elf ${inputs}
        COMMAND objcopy -O binary ${name}.elf ${output}
        DEPENDS ${inputs} ${dos_linker_script}
        COMMAND_EXPAND_LISTS VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${output})
endfunction()

add_dos_program(tarnel_exe ${PROJECT_BINARY_DIR}/dos/TARNEL.EXE app/main.cpp)
