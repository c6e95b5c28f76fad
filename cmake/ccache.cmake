# Our preset builds compile through ccache when it is installed, so that a fresh clone in any
# folder takes the objects an earlier clone compiled from ccache's own cache. ccache sees paths
# under the source folder relative to the compiler's working folder (its base_dir) and leaves
# that working folder out of its key (no hash_dir); the debug information names the source
# folder "." in place of the clone's own path (CMakeLists.txt), so an object taken from another
# clone carries nothing of that clone. Looked up at each configure: a tree goes on building
# without ccache once it is gone.
find_program(HLPMAP_CCACHE ccache NO_CACHE)
if(HLPMAP_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=true ${HLPMAP_CCACHE})
endif()
