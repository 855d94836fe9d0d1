# What `cmake --install <build> --prefix P` puts where:
#   P/bin/  qvhost, the module qvTscale.crx, its resource library qvTscaleRes.dll, and
#           fonts/ (the shipped DejaVu Sans with its licence)
#   P/lib/  the host library libqvhx.so (on Windows qvhx.dll stays in bin/, beside the
#           program, where Windows looks for it; its import library goes to lib/)
# qvhost loads a module named without a path from its own folder, and the module finds
# its resource library in its own folder; the program and the module find the host
# library through an RPATH relative to themselves, so the tree may be moved as a whole.
if(NOT WIN32)
  set_target_properties(qvhost qvTscale PROPERTIES INSTALL_RPATH "$ORIGIN/../${QVHX_INSTALL_LIBDIR}")
endif()

install(TARGETS qvhost qvhx
        RUNTIME DESTINATION ${QVHX_INSTALL_BINDIR} COMPONENT runtime
        LIBRARY DESTINATION ${QVHX_INSTALL_LIBDIR} COMPONENT runtime
        ARCHIVE DESTINATION ${QVHX_INSTALL_LIBDIR} COMPONENT runtime)
# A module is loaded, never linked against: beside the program, whatever the system.
install(TARGETS qvTscale LIBRARY DESTINATION ${QVHX_INSTALL_BINDIR} COMPONENT runtime)
if(WIN32)
  install(TARGETS qvTscaleRes LIBRARY DESTINATION ${QVHX_INSTALL_BINDIR} COMPONENT runtime)
else()
  install(FILES ${QVHX_BIN_DIR}/qvTscaleRes.dll DESTINATION ${QVHX_INSTALL_BINDIR} COMPONENT runtime)
endif()
