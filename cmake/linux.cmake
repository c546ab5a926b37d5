# build/tarnel and build/tarnel32.
file(GLOB linux_sources CONFIGURE_DEPENDS platform/linux/*.cpp)

add_library(linux_flavour INTERFACE)
target_include_directories(linux_flavour INTERFACE platform/linux/include)
target_compile_options(linux_flavour INTERFACE -O2)

foreach(bits 16 32)
    add_system_library(system${bits} ${bits} linux_flavour)
    add_library(linux${bits} OBJECT ${linux_sources})
    target_link_libraries(linux${bits} PUBLIC system${bits} PkgConfig::slirp ${x86emu})
endforeach()

add_executable(tarnel app/main.cpp)
target_link_libraries(tarnel PRIVATE linux16)

add_executable(tarnel32 app/main.cpp)
target_link_libraries(tarnel32 PRIVATE linux32)
