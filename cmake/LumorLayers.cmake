# The source folders are layers, each using only the ones before it. Every layer
# builds a model library (lumor_<layer>, never Widgets) and a forms library
# (lumor_<layer>_forms, its windows) from explicit source lists.
#
# The order is enforced by the include path: a layer's sources see a folder of
# links to its own folder and the folders before it, nothing else, so
# #include "app/formmain.h" in src/signlink fails to compile.
set(LUMOR_LAYERS platform language common signlink schedule content control app)

# lumor_layer(<layer> MODEL <sources...> FORMS <sources...>)
function(lumor_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MODEL;FORMS")

  set(farm ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${farm})
  set(previous "")
  foreach(l IN LISTS LUMOR_LAYERS)
    if(NOT EXISTS ${farm}/${l})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${l} ${farm}/${l} SYMBOLIC)
    endif()
    if(l STREQUAL layer)
      break()
    endif()
    set(previous ${l})
  endforeach()

  # Model library.
  if(NOT arg_MODEL)
    message(FATAL_ERROR "Layer ${layer} lists no model sources")
  endif()
  add_library(lumor_${layer} STATIC ${arg_MODEL})
  target_include_directories(lumor_${layer} PUBLIC ${farm})
  if(previous)
    target_link_libraries(lumor_${layer} PUBLIC lumor_${previous})
  else()
    target_include_directories(lumor_${layer} PUBLIC ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(lumor_${layer} PUBLIC
      Qt6::Core Qt6::Gui Qt6::Network Qt6::SerialPort JPEG::JPEG CURL::libcurl Fontconfig::Fontconfig)
  endif()

  # Forms library: the layer's windows on top of its model and the earlier
  # forms; an interface library for a layer without windows.
  if(arg_FORMS)
    add_library(lumor_${layer}_forms STATIC ${arg_FORMS})
    set(scope PUBLIC)
  else()
    add_library(lumor_${layer}_forms INTERFACE)
    set(scope INTERFACE)
  endif()
  target_link_libraries(lumor_${layer}_forms ${scope} lumor_${layer} Qt6::Widgets)
  if(previous)
    target_link_libraries(lumor_${layer}_forms ${scope} lumor_${previous}_forms)
  endif()
endfunction()
