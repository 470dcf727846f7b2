# The version is set once, in project(VERSION); both programs answer --version with it.
foreach(program polariskop polariskop-cli)
  target_compile_definitions(${program} PRIVATE POLARISKOP_VERSION="${PROJECT_VERSION}")
endforeach()
