# lumor_add_sources(): adds the C++ files of the calling folder to the two layers.
# Files whose name starts with "form" are windows and go to lumor_forms; all
# others are model code and go to lumor_model (which never links Widgets).
function(lumor_add_sources)
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(file ${sources})
    get_filename_component(name ${file} NAME)
    if(name MATCHES "^form")
      target_sources(lumor_forms PRIVATE ${file})
    else()
      target_sources(lumor_model PRIVATE ${file})
    endif()
  endforeach()
endfunction()

# lumor_subsystem_tests(<name>): one test executable of all test_*.cpp in the folder.
function(lumor_subsystem_tests name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    lumor_add_test(${name} ${sources})
  endif()
endfunction()
