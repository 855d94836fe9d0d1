// Export/import marker for everything the host library offers to modules.
#pragma once

#if defined(_WIN32)
#  if defined(QVHX_BUILDING_HOST)
#    define QVHX_API __declspec(dllexport)
#  else
#    define QVHX_API __declspec(dllimport)
#  endif
#else
#  define QVHX_API __attribute__((visibility("default")))
#endif
