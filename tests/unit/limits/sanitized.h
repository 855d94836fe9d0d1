// Whether this test program runs under a sanitizer, whose runtime changes what resource
// limits do: it reserves terabytes of address space and needs file descriptors of its
// own to check memory.
#pragma once

namespace limits_test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#  else
inline constexpr bool kSanitized = false;
#  endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace limits_test
