# The library's layers, lowest first: each subsystem (a folder of src/) and
# the subsystems it builds on directly. A subsystem may use those and,
# through them, everything below them, nothing else. The build links each
# subsystem's OBJECT library to its row, which makes its include view (the
# folders it can include); scripts/check-layers checks every #include of
# src/ and tests/ against the same rows. A new folder needs a row here.
set(RYXTEXT_LAYERS
  "memory:"
  "platform:"
  "core: memory platform"
  "codecs: core"
  "strings: codecs"
  "transform: codecs"
  "collections: strings"
  "streamer: transform strings"
  "escaping: strings"
  "xml: streamer collections escaping"
  "json: strings"
  "regex: strings"
  "writers: xml"
  "translation: escaping collections"
)

# RYXTEXT_SUBSYSTEMS: the subsystems in the order of the rows.
set(RYXTEXT_SUBSYSTEMS "")
foreach(row IN LISTS RYXTEXT_LAYERS)
  string(REGEX REPLACE ":.*" "" subsystem "${row}")
  list(APPEND RYXTEXT_SUBSYSTEMS ${subsystem})
endforeach()

# Links ryxtext_<subsystem> to the subsystems of its row.
function(ryxtext_link_layer subsystem)
  foreach(row IN LISTS RYXTEXT_LAYERS)
    if(row MATCHES "^${subsystem}:(.*)$")
      separate_arguments(below UNIX_COMMAND "${CMAKE_MATCH_1}")
      foreach(lower IN LISTS below)
        target_link_libraries(ryxtext_${subsystem} PUBLIC ryxtext_${lower})
      endforeach()
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "src/${subsystem} has no row in cmake/layers.cmake")
endfunction()
