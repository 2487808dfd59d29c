# Third-party libraries, found once here as GLOBAL imported targets so any folder may link them.
# scripts/install-deps.sh installs the Debian packages behind them.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)

macro(vq_pkg var module)
  pkg_check_modules(${var} QUIET IMPORTED_TARGET GLOBAL ${module})
endmacro()

vq_pkg(SDL2 sdl2)           # PkgConfig::SDL2      (host/platform only)
vq_pkg(VULKAN vulkan)       # PkgConfig::VULKAN    (headers; the loader is reached by name)
vq_pkg(LUA51 lua5.1)        # PkgConfig::LUA51     (engine/script, and engine/ui through it)
vq_pkg(LIBPNG libpng)       # PkgConfig::LIBPNG    (engine/graphics image codecs)
vq_pkg(LIBJPEG libjpeg)     # PkgConfig::LIBJPEG   (engine/graphics image codecs)
vq_pkg(PUGIXML pugixml)     # PkgConfig::PUGIXML   (benchmarks only)
vq_pkg(TINYXML2 tinyxml2)   # PkgConfig::TINYXML2  (benchmarks only)

if(VQ_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VQ_BENCH)
  find_package(benchmark REQUIRED)
endif()
